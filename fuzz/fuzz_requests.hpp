#pragma once
// Shared by the request harnesses: what the program does with a request short of a command's
// work. The router's permission check, every kind of argument check on every argument, and the
// answer's JSON text.

#include <array>
#include <optional>
#include <span>
#include <string>

#include "platform/acl.hpp"
#include "platform/router.hpp"

namespace zt::fuzz {

// A host whose tasks run at once: the harnesses answer every request on the calling thread.
class InlineHost : public platform::Host {
public:
    void post_to_main(std::function<void()> task) override { task(); }
    void emit(const std::string&, const platform::Json&) override {}
    void send_channel(std::uint64_t, const platform::Json&) override {}
};

// Two plugin commands the page may call and one it may not, none of them registered.
inline platform::Acl request_acl() {
    return platform::Acl({{"plugin:sql|load", nullptr},
                          {"plugin:opener|open_url", platform::Json::array({"https://"})}});
}

inline platform::ProgramHandler checking_handler() {
    return [](const platform::Request& request) -> std::optional<platform::Answer> {
        if (request.name.empty()) return std::nullopt;  // the router answers "not found"
        using platform::ArgKind;
        constexpr std::array kinds = {
            ArgKind::text,    ArgKind::optional_text,    ArgKind::text_list,
            ArgKind::list,    ArgKind::optional_list,    ArgKind::integer,
            ArgKind::boolean, ArgKind::optional_boolean, ArgKind::object,
            ArgKind::any,
        };
        std::optional<std::string> refusal;
        std::size_t checked = 0;
        if (request.args.is_object()) {
            for (const auto& [key, value] : request.args.items()) {
                if (++checked > 8) break;
                for (ArgKind kind : kinds) {
                    const platform::ArgSpec spec{key, kind};
                    refusal = platform::check_args(request.name, request.args,
                                                   request.bytes_payload, std::span(&spec, 1));
                }
            }
        }
        const platform::ArgSpec missing{"path", ArgKind::text};
        refusal = platform::check_args(request.name, request.args, request.bytes_payload,
                                       std::span(&missing, 1));
        if (refusal) return platform::answer_error(*refusal);
        return platform::answer_json(request.args);
    };
}

}  // namespace zt::fuzz
