#pragma once
// The page's calls into the native half. The page posts {"cmd": name, "args": value} as JSON
// text to the script-message handler `bridge_handler_name`; the answer is the JSON text of the
// value, or a rejection with the plain message text. An answer of `AnswerStore::min_bytes` or more
// comes as the list [text], handed over a little after the command ended so that the window draws
// in between; for the program's own commands as [text, ticket], the text kept under that ticket
// (platform/answer_store.hpp). The runtime script (platform/runtime.js, embedded at build time)
// wraps that as window.__ZENTALLY__.invoke(cmd, args) and adds the callback table behind events
// and channels (listen, channel, runCallback).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/request_limits.hpp"
#include "platform/result.hpp"
#include "platform/router.hpp"

namespace zt::platform {

inline constexpr std::string_view bridge_handler_name = "zentally";
inline constexpr std::string_view app_origin = "app://localhost";

// The page's message text as the web view hands it over, kept without a copy.
using MessageText = std::unique_ptr<char, void (*)(void*)>;

// Where the bridge hands each message, on the main thread; `respond` may be called on any thread.
using CommandSink = std::function<void(MessageText text, Respond respond)>;

// The placeholder, in a message's arguments, of the text that follows the message's JSON.
inline constexpr std::string_view verbatim_key = "__VERBATIM__";

// The placeholder, in a message's arguments, of an answer's text that the program still keeps
// (platform/answer_store.hpp): {"__ANSWER__": i} stands for the text of the i-th ticket of the
// message's "answers" list.
inline constexpr std::string_view answer_key = "__ANSWER__";
inline constexpr std::string_view answer_gone_message =
    "The call refers to an answer that the program no longer keeps.";

// The page's message: {"cmd": name, "args": value}, args {} when absent. A message may carry one
// string argument unescaped: its JSON (which holds no line feed) is then followed by a line feed
// and that text, and {"__VERBATIM__": 0} stands for the text in the arguments. A message past
// the request limits (platform/request_limits.hpp) is refused before it is parsed; the text after
// the JSON counts to its size only. Fails with why the message is no command request.
Result<Request> parse_bridge_message(std::string_view text);

// The two steps of parse_bridge_message, for the headless host's lines as well. The first reads
// the JSON within `limits` and fails with the end of the refusing sentence ("nested more than 64
// levels deep"); a text that is no JSON answers a discarded value. The second takes the request
// out of a message that is an object with a string "cmd", else fails with "The call is not a
// command request." or "The call names no command.".
Result<Json> read_message_json(std::string_view text, const RequestLimits& limits = {});
Result<Request> request_from_message(Json message);

// The command name of a message as the runtime script writes it ({"cmd":"<name>",…}), read
// without parsing the rest; nothing when the text does not begin that way.
std::optional<std::string_view> peek_command_name(std::string_view text);

// Main thread. Hands the page's message to `router`: a message for a plugin command that runs on
// a worker thread is parsed, checked and run on a worker, so that a large request (a saved
// report) never holds the window; any other is parsed here and invoked on the main thread.
void route_bridge_message(Router& router, MessageText text, Respond respond);

// True for addresses of the page's own origin, the only ones the web view may show and the only
// ones whose calls are answered.
bool is_app_uri(std::string_view uri);

inline constexpr std::string_view foreign_origin_message =
    "Calls are answered only for the program's own page.";

// Installed at document start in the top frame.
std::string_view bridge_runtime_script();

}  // namespace zt::platform
