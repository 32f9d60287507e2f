#pragma once
// The dialog plugin. The page's calls:
//   "open"    {options: {title?, defaultPath?, multiple?, directory?, filters?}}: the chosen path,
//             a list of paths when `multiple`, or null when cancelled; `directory` chooses folders;
//   "save"    {options: {title?, defaultPath?, filters?}}: the chosen path or null; choosing an
//             existing file asks before it is overwritten;
//   "message" {message, title?, kind? ("info", "warning", "error"), okLabel?, cancelLabel?}:
//             true when the OK button was chosen, false otherwise; with no cancelLabel there is
//             only the OK button.
// A filter is {name, extensions: ["csv", …]}; an extension matches in any letter case.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "platform/router.hpp"

namespace zt::platform::dialog {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without their dot; "*" for every file
};

enum class FileAction { open, save };

struct FileRequest {
    FileAction action = FileAction::open;
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    bool multiple = false;
    bool directory = false;
    std::vector<FileFilter> filters;
};

struct MessageRequest {
    std::string message;
    std::optional<std::string> title;
    std::string kind = "info";
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
};

// Who shows the dialogs: called on a worker thread, may block until the user answered.
struct Backend {
    std::function<Answer(const FileRequest&, Host&)> file;
    std::function<Answer(const MessageRequest&, Host&)> message;
};

// The window's backend, GTK's dialogs, is platform/window/dialog_gtk.hpp.

// For a host without a screen: each dialog takes the next answer (one JSON value per line) of
// the file `answers`, which is read again at every call so that a test may append to it; with
// no answer left the call fails. When `log` is not empty every request is appended to it as one
// JSON line (request_json).
Backend queued_backend(std::filesystem::path answers, std::filesystem::path log);

inline constexpr std::string_view no_answer_text =
    "No dialog answer is queued: set ZENTALLY_DIALOG_ANSWERS to a file of answers, one JSON "
    "value per line.";

// The arguments of "open", "save" and "message"; they fail with the refusal text when they are
// malformed.
Result<FileRequest> parse_file_request(FileAction action, const Request& request);
Result<MessageRequest> parse_message_request(const Request& request);

// {"command": "open"|"save", "title", "defaultPath", "multiple", "directory", "filters"} and
// {"command": "message", "message", "title", "kind", "okLabel", "cancelLabel"}.
Json request_json(const FileRequest& request);
Json request_json(const MessageRequest& request);

Plugin make_dialog_plugin(Backend backend);

}  // namespace zt::platform::dialog
