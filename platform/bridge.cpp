#include "platform/bridge.hpp"

#include "platform/request_limits.hpp"

namespace zt::platform {

BridgeMessage parse_bridge_message(std::string_view text) {
    BridgeMessage parsed;
    if (auto refusal = request_limit_refusal(text)) {
        parsed.error = "The call is " + *refusal + ".";
        return parsed;
    }
    Json message = Json::parse(text, nullptr, false);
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
  const api = {
    invoke(cmd, args = {}) {
      if (!port) return Promise.reject("The program's bridge is unavailable.");
      let text;
      try {
        text = JSON.stringify({ cmd, args });
      } catch (e) {
        return Promise.reject(messageOf(e));
      }
      return port.postMessage(text).then(
        (answer) => JSON.parse(answer),
        (e) => Promise.reject(messageOf(e)),
      );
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
