/*
 * Finds a command's table entry by name, checks the request's arguments against the entry's
 * declarations, runs its body, and turns any exception from the check or the body into a failure
 * answer. The caller gets a result, or nothing for an unknown name. dispatcher_handler wraps this
 * for the router: a success becomes an answer value and a failure an answer error. The arg readers
 * give bodies typed access to arguments that have already passed their checks.
 */
#include "lib/dispatcher.hpp"

#include <exception>
#include <new>
#include <stdexcept>

#include "platform/router.hpp"

namespace zt {
namespace {

// The memory the body held is free again once its exception has unwound, so the message can
// be built.
std::string out_of_memory_text(const CommandEntry& entry, const nlohmann::json& args) {
    // A command's own out-of-memory wording wins; without one, the platform's refusal names the
    // command.
    if (entry.out_of_memory != nullptr) return entry.out_of_memory(args);
    return platform::out_of_memory_refusal(entry.name);
}

}  // namespace

std::optional<Result<std::string>> dispatch_command(std::span<const CommandEntry> table,
                                                    const CommandRequest& request) {
    for (const CommandEntry& entry : table) {
        // The first entry whose name matches is the one used; a later entry with the same name is
        // never reached.
        if (entry.name != request.name) continue;
        // An exception escaping into the window's event loop would end the program.
        try {
            // When a check refuses, the body never runs and the refusal text becomes the failure.
            if (auto refusal = platform::check_args(entry.name, request.args, request.bytes_payload,
                                                    entry.args)) {
                return Result<std::string>(fail(std::move(*refusal)));
            }
            return entry.body(request.args);
        } catch (const std::bad_alloc&) {
            return Result<std::string>(fail(out_of_memory_text(entry, request.args)));
        } catch (const std::length_error&) {
            return Result<std::string>(fail(out_of_memory_text(entry, request.args)));
        } catch (const std::exception& error) {
            return Result<std::string>(
                fail("command " + std::string(entry.name) + " failed: " + error.what()));
        }
    }
    // No entry bears the name; dispatcher_handler passes this on to the router as no answer.
    return std::nullopt;
}

std::optional<Result<std::string>> dispatch_command(const CommandRequest& request) {
    return dispatch_command(command_table(), request);
}

platform::ProgramHandler dispatcher_handler() {
    return [](const platform::Request& request) -> std::optional<platform::Answer> {
        auto answer =
            dispatch_command(CommandRequest{request.name, request.args, request.bytes_payload});
        if (!answer) return std::nullopt;
        if (answer->ok()) return platform::answer_value(std::move(answer->value()));
        return platform::answer_error(answer->error());
    };
}

std::string arg_text(const nlohmann::json& args, std::string_view key) {
    // at throws on a missing key and get throws on a wrong type; inside a body, dispatch_command
    // catches these and answers "command {name} failed: {what}".
    return args.at(std::string(key)).get<std::string>();
}

std::vector<std::string> arg_text_list(const nlohmann::json& args, std::string_view key) {
    return args.at(std::string(key)).get<std::vector<std::string>>();
}

std::optional<std::string> arg_optional_text(const nlohmann::json& args, std::string_view key) {
    auto found = args.find(std::string(key));
    // A null value is treated the same as an absent key.
    if (found == args.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace zt
