#include "platform/bridge.hpp"

#include <variant>
#include <vector>

#include "platform/request_limits.hpp"

namespace zt::platform {

namespace {

// Replaces the first {"__VERBATIM__": 0} in `value` (lists in their order) by `text`; false when
// there is none.
bool place_verbatim(Json& value, std::string_view text) {
    std::vector<Json*> pending{&value};
    while (!pending.empty()) {
        Json* at = pending.back();
        pending.pop_back();
        if (at->is_object()) {
            if (at->size() == 1) {
                auto found = at->find(verbatim_key);
                if (found != at->end() && *found == 0) {
                    *at = std::string(text);
                    return true;
                }
            }
            for (auto& [key, item] : at->items()) pending.push_back(&item);
        } else if (at->is_array()) {
            for (auto item = at->rbegin(); item != at->rend(); ++item) pending.push_back(&*item);
        }
    }
    return false;
}

// The message's JSON with the text after it in place, or why it is refused. A message with a text
// after its JSON has the limits' depth judged on its JSON alone; anything else (pretty-printed
// JSON included) is judged and read whole.
std::variant<Json, std::string> parse_message_json(std::string_view text) {
    const RequestLimits limits;
    if (text.size() > limits.max_bytes) return size_refusal(limits.max_bytes);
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
    if (auto refusal = request_limit_refusal(text, limits)) return *refusal;
    return Json::parse(text, nullptr, false);
}

}  // namespace

BridgeMessage parse_bridge_message(std::string_view text) {
    BridgeMessage parsed;
    std::variant<Json, std::string> read = parse_message_json(text);
    if (auto* refusal = std::get_if<std::string>(&read)) {
        parsed.error = "The call is " + *refusal + ".";
        return parsed;
    }
    Json& message = std::get<Json>(read);
    if (message.is_discarded() || !message.is_object()) {
        parsed.error = "The call is not a command request.";
        return parsed;
    }
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        parsed.error = "The call names no command.";
        return parsed;
    }
    parsed.request.name = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) {
        parsed.request.args = std::move(*args);
    }
    return parsed;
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
        router.invoke_decoded(
            [owned]() -> std::variant<Request, Answer> {
                BridgeMessage message = parse_bridge_message(owned.get());
                if (!message.error.empty()) return answer_error(std::move(message.error));
                return std::move(message.request);
            },
            std::move(respond));
        return;
    }
    BridgeMessage message = parse_bridge_message(view);
    if (!message.error.empty()) {
        respond(answer_error(std::move(message.error)));
        return;
    }
    router.invoke(std::move(message.request), std::move(respond));
}

bool is_app_uri(std::string_view uri) {
    if (!uri.starts_with(app_origin)) return false;
    uri.remove_prefix(app_origin.size());
    return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

std::string_view bridge_runtime_script() {
    return R"js((() => {
  if (window.__ZENTALLY__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.zentally;
  const callbacks = new Map();
  let nextCallback = 1;
  const messageOf = (e) =>
    typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e);
  // A string argument sent unescaped after the request's JSON and a line feed, so that a large
  // text is not written into JSON a second time. One per call; a further one goes as a string.
  let verbatims = null;
  class Verbatim {
    constructor(text) {
      this.text = String(text);
    }
    toJSON() {
      if (verbatims === null || verbatims.length > 0) return this.text;
      verbatims.push(this.text);
      return { __VERBATIM__: 0 };
    }
  }
  const api = {
    invoke(cmd, args = {}) {
      if (!port) return Promise.reject("The program's bridge is unavailable.");
      let text;
      verbatims = [];
      try {
        text = JSON.stringify({ cmd, args });
        if (verbatims.length > 0) text += "\n" + verbatims[0];
      } catch (e) {
        return Promise.reject(messageOf(e));
      } finally {
        verbatims = null;
      }
      return port.postMessage(text).then(
        (answer) => JSON.parse(answer),
        (e) => Promise.reject(messageOf(e)),
      );
    },
    verbatim(text) {
      return new Verbatim(text);
    },
    transformCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      const fn = callbacks.get(id);
      if (fn) fn(data);
    },
    channel(onMessage) {
      return "__CHANNEL__:" + api.transformCallback(onMessage);
    },
    async listen(event, handler) {
      const id = api.transformCallback(handler);
      let eventId;
      try {
        eventId = await api.invoke("plugin:event|listen", { event, handler: id });
      } catch (e) {
        api.unregisterCallback(id);
        throw e;
      }
      return () => {
        api.unregisterCallback(id);
        return api.invoke("plugin:event|unlisten", { event, eventId });
      };
    },
  };
  Object.defineProperty(window, "__ZENTALLY__", { value: Object.freeze(api) });
})();
)js";
}

}  // namespace zt::platform
