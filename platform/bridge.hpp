#pragma once
// The page's calls into the native half. The page posts {"cmd": name, "args": value} as JSON
// text to the script-message handler `bridge_handler_name`; the answer is the JSON text of the
// value, or a rejection with the plain message text. The runtime script below wraps that as
// window.__ZENTALLY__.invoke(cmd, args) and adds the callback table behind events and
// channels (listen, channel, runCallback).

#include <functional>
#include <string>
#include <string_view>

#include "platform/router.hpp"

namespace zt::platform {

inline constexpr std::string_view bridge_handler_name = "zentally";
inline constexpr std::string_view app_origin = "app://localhost";

// Where the bridge hands each call, on the main thread; `respond` may be called on any thread.
using CommandSink = std::function<void(Request request, Respond respond)>;

struct BridgeMessage {
    Request request;
    std::string error;  // why the message is no command request; empty when it is one
};

// The page's message: {"cmd": name, "args": value}, args {} when absent. A message past the
// request limits (platform/request_limits.hpp) is refused before it is parsed.
BridgeMessage parse_bridge_message(std::string_view text);

// True for addresses of the page's own origin, the only ones the web view may show and the only
// ones whose calls are answered.
bool is_app_uri(std::string_view uri);

inline constexpr std::string_view foreign_origin_message =
    "Calls are answered only for the program's own page.";

// Installed at document start in the top frame.
std::string_view bridge_runtime_script();

}  // namespace zt::platform
