#include "platform/bridge.hpp"

#include <utility>
#include <vector>

#include "platform/answer_store.hpp"
#include "platform/runtime_js.hpp"

namespace zt::platform {

namespace {

// Calls `place(object, number)` on each one-member object {key: number} in `value`, lists in
// their order, until it answers false; false when it did.
template <typename Place>
bool visit_placeholders(Json& value, std::string_view key, Place place) {
    std::vector<Json*> pending{&value};
    while (!pending.empty()) {
        Json* at = pending.back();
        pending.pop_back();
        if (at->is_object()) {
            if (at->size() == 1) {
                auto found = at->find(key);
                if (found != at->end() && found->is_number_unsigned()) {
                    if (!place(*at, found->get<std::size_t>())) return false;
                    continue;
                }
            }
            for (auto& [name, item] : at->items()) pending.push_back(&item);
        } else if (at->is_array()) {
            for (auto item = at->rbegin(); item != at->rend(); ++item) pending.push_back(&*item);
        }
    }
    return true;
}

// Replaces the first {"__VERBATIM__": 0} in `value` by `text`; false when there is none.
bool place_verbatim(Json& value, std::string_view text) {
    return !visit_placeholders(value, verbatim_key, [text](Json& at, std::size_t index) {
        if (index != 0) return true;
        at = std::string(text);
        return false;
    });
}

// Replaces each {"__ANSWER__": i} in `value` by the kept text of the i-th of `tickets`, which is
// then no longer kept; false when one of them is gone.
bool place_answers(Json& value, const Json& tickets) {
    return visit_placeholders(value, answer_key, [&tickets](Json& at, std::size_t index) {
        if (index >= tickets.size() || !tickets[index].is_string()) return true;
        std::optional<std::string> text =
            kept_answers().take(tickets[index].get_ref<const std::string&>());
        if (!text) return false;
        at = std::move(*text);
        return true;
    });
}

}  // namespace

// A message with a text after its JSON has the limits' depth judged on its JSON alone; anything
// else (pretty-printed JSON included) is judged and read whole.
Result<Json> read_message_json(std::string_view text, const RequestLimits& limits) {
    if (text.size() > limits.max_bytes) return fail(size_refusal(limits.max_bytes));
    if (std::size_t line_end = text.find('\n'); line_end != std::string_view::npos) {
        std::string_view json = text.substr(0, line_end);
        if (!request_limit_refusal(json, limits)) {
            Json header = Json::parse(json, nullptr, false);
            if (header.is_object()) {
                auto args = header.find("args");
                if (args != header.end() && place_verbatim(*args, text.substr(line_end + 1))) {
                    return header;
                }
            }
        }
    }
    if (auto refusal = request_limit_refusal(text, limits)) return fail(*refusal);
    return Json::parse(text, nullptr, false);
}

Result<Request> request_from_message(Json message) {
    if (message.is_discarded() || !message.is_object()) {
        return fail("The call is not a command request.");
    }
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return fail("The call names no command.");
    Request request;
    request.name = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) request.args = std::move(*args);
    return request;
}

Result<Request> parse_bridge_message(std::string_view text) {
    Result<Json> read = read_message_json(text);
    if (!read) return fail("The call is " + read.error() + ".");
    if (read->is_object()) {
        auto tickets = read->find("answers");
        auto args = read->find("args");
        if (tickets != read->end() && tickets->is_array() && args != read->end() &&
            !place_answers(*args, *tickets)) {
            return fail(std::string(answer_gone_message));
        }
    }
    return request_from_message(std::move(*read));
}

std::optional<std::string_view> peek_command_name(std::string_view text) {
    constexpr std::string_view opening = R"({"cmd":")";
    if (!text.starts_with(opening)) return std::nullopt;
    text.remove_prefix(opening.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') return text.substr(0, i);
        if (c == '\\' || c < 0x20) return std::nullopt;
    }
    return std::nullopt;
}

void route_bridge_message(Router& router, MessageText text, Respond respond) {
    std::string_view view = text ? std::string_view(text.get()) : std::string_view();
    std::optional<std::string_view> name = peek_command_name(view);
    if (name && router.runs_on_worker(*name)) {
        // The peek only picks the thread; the full parse on the worker decides what runs.
        std::shared_ptr<char> owned(std::move(text));
        router.invoke_decoded([owned] { return parse_bridge_message(owned.get()); },
                              std::move(respond));
        return;
    }
    Result<Request> request = parse_bridge_message(view);
    if (!request) {
        respond(answer_error(request.error()));
        return;
    }
    router.invoke(std::move(*request), std::move(respond));
}

bool is_app_uri(std::string_view uri) {
    if (!uri.starts_with(app_origin)) return false;
    uri.remove_prefix(app_origin.size());
    return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

std::string_view bridge_runtime_script() {
    return generated::runtime_js;
}

}  // namespace zt::platform
