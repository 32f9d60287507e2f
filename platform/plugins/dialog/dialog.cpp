/*
 * Parses the page's dialog arguments into FileRequest and MessageRequest, checking them against
 * ArgSpec tables before reading any field. It builds the dialog plugin, whose "open", "save" and
 * "message" commands parse their arguments and then pass the request to one Backend that they
 * share. request_json turns a parsed request back into the JSON that queued_backend logs.
 * queued_backend answers each call from a file of one JSON value per line, counting the answers
 * already taken in a counter guarded by a mutex and shared by both of its callbacks.
 */
#include "platform/plugins/dialog/dialog.hpp"

#include <fstream>
#include <memory>
#include <mutex>

namespace zt::platform::dialog {
namespace {

namespace fs = std::filesystem;

// Absent and null both give nullopt; get<std::string> throws on a non-string, so the key must have
// been checked as text first.
std::optional<std::string> optional_text(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

// Only a boolean true counts; absent, null or any other type gives false.
bool optional_flag(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

std::string json_line(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Result<FileRequest> parse_file_request(FileAction action, const Request& request) {
    // The command name that refusal texts quote.
    const char* command = action == FileAction::open ? "open" : "save";
    static constexpr ArgSpec top[] = {{"options", ArgKind::object}};
    static constexpr ArgSpec open_keys[] = {{"title", ArgKind::optional_text},
                                            {"defaultPath", ArgKind::optional_text},
                                            {"multiple", ArgKind::optional_boolean},
                                            {"directory", ArgKind::optional_boolean},
                                            {"filters", ArgKind::optional_list}};
    static constexpr ArgSpec save_keys[] = {{"title", ArgKind::optional_text},
                                            {"defaultPath", ArgKind::optional_text},
                                            {"filters", ArgKind::optional_list}};
    // The options object itself may be left out.
    Json options = Json::object();
    // The top-level spec is checked only when options is given and not null; args of {} or
    // {"options": null} parse as a request with every default.
    if (request.args.is_object() && request.args.contains("options") &&
        !request.args["options"].is_null()) {
        if (auto refusal = check_args(command, request.args, request.bytes_payload, top)) {
            return fail(*refusal);
        }
        options = request.args["options"];
    }
    std::span<const ArgSpec> keys(action == FileAction::open ? std::span<const ArgSpec>(open_keys)
                                                             : std::span<const ArgSpec>(save_keys));
    if (auto refusal = check_args(command, options, false, keys)) return fail(*refusal);

    FileRequest parsed;
    parsed.action = action;
    parsed.title = optional_text(options, "title");
    parsed.default_path = optional_text(options, "defaultPath");
    // For save, multiple and directory stay false, and request_json reports them so.
    if (action == FileAction::open) {
        parsed.multiple = optional_flag(options, "multiple");
        parsed.directory = optional_flag(options, "directory");
    }
    static constexpr ArgSpec filter_keys[] = {{"name", ArgKind::text},
                                              {"extensions", ArgKind::text_list}};
    auto filters = options.find("filters");
    // Absent or null filters skip the loop.
    if (filters != options.end() && filters->is_array()) {
        for (const Json& filter : *filters) {
            // A non-object entry is refused here with its own text before check_args sees it.
            if (!filter.is_object()) {
                return fail("invalid args `filters` for command `" + std::string(command) +
                            "`: each filter is an object with a name and a list of extensions");
            }
            if (auto refusal = check_args(command, filter, false, filter_keys)) {
                return fail(*refusal);
            }
            FileFilter f;
            f.name = filter["name"].get<std::string>();
            for (const Json& extension : filter["extensions"]) {
                std::string text = extension.get<std::string>();
                // Only one leading dot is removed: ".csv" and "csv" both give "csv", while "..csv"
                // gives ".csv".
                if (text.starts_with('.')) text.erase(0, 1);
                f.extensions.push_back(std::move(text));
            }
            parsed.filters.push_back(std::move(f));
        }
    }
    return parsed;
}

Result<MessageRequest> parse_message_request(const Request& request) {
    static constexpr ArgSpec keys[] = {{"message", ArgKind::text},
                                       {"title", ArgKind::optional_text},
                                       {"kind", ArgKind::optional_text},
                                       {"okLabel", ArgKind::optional_text},
                                       {"cancelLabel", ArgKind::optional_text}};
    // Unlike open and save, there is no options wrapper: the keys sit directly in args.
    if (auto refusal = check_args("message", request.args, request.bytes_payload, keys)) {
        return fail(*refusal);
    }
    MessageRequest parsed;
    parsed.message = request.args["message"].get<std::string>();
    parsed.title = optional_text(request.args, "title");
    // An absent or null kind becomes "info"; any other text, such as "question", is refused.
    parsed.kind = optional_text(request.args, "kind").value_or("info");
    if (parsed.kind != "info" && parsed.kind != "warning" && parsed.kind != "error") {
        return fail(
            "invalid args `kind` for command `message`: expected \"info\", \"warning\" or "
            "\"error\"");
    }
    parsed.ok_label = optional_text(request.args, "okLabel");
    parsed.cancel_label = optional_text(request.args, "cancelLabel");
    return parsed;
}

// Every key is written, as null or false when unset, so each logged request has the same keys.
Json request_json(const FileRequest& request) {
    Json filters = Json::array();
    for (const FileFilter& f : request.filters) {
        filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
    }
    return {{"command", request.action == FileAction::open ? "open" : "save"},
            {"title", text_or_null(request.title)},
            {"defaultPath", text_or_null(request.default_path)},
            {"multiple", request.multiple},
            {"directory", request.directory},
            {"filters", filters}};
}

Json request_json(const MessageRequest& request) {
    return {{"command", "message"},
            {"message", request.message},
            {"title", text_or_null(request.title)},
            {"kind", request.kind},
            {"okLabel", text_or_null(request.ok_label)},
            {"cancelLabel", text_or_null(request.cancel_label)}};
}

Backend queued_backend(fs::path answers, fs::path log) {
    // taken counts the answers handed out so far, malformed ones included; it is shared by file
    // and message calls.
    struct Queue {
        std::mutex mutex;
        std::size_t taken = 0;
    };
    auto queue = std::make_shared<Queue>();
    auto next = [queue, answers, log](const Json& asked) {
        // The lock is held across the log append and the answer read, so concurrent dialogs take
        // distinct answers in turn and their log lines do not interleave.
        std::lock_guard lock(queue->mutex);
        if (!log.empty()) {
            std::ofstream out(log, std::ios::app);
            out << json_line(asked) << '\n';
        }
        // The request is logged even when no answer file is set.
        if (answers.empty()) return answer_error(std::string(no_answer_text));
        std::ifstream in(answers);
        std::string line;
        std::size_t index = 0;
        // Blank lines (only spaces, tabs or CR) are skipped without counting. With taken 2 and the
        // lines "1", "", "true", "\"a\"", the call returns "a" and taken becomes 3.
        while (std::getline(in, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            if (index++ < queue->taken) continue;
            // taken advances before parsing, so a malformed line is used up as well: the next call
            // moves past it, and the error names its 1-based position.
            ++queue->taken;
            Json value = Json::parse(line, nullptr, false);
            if (value.is_discarded()) {
                return answer_error("The queued dialog answer " + std::to_string(queue->taken) +
                                    " is not JSON.");
            }
            return answer_json(value);
        }
        // Also reached when the answers file cannot be opened, because getline then fails at once.
        return answer_error(std::string(no_answer_text));
    };
    return Backend{[next](const FileRequest& r, Host&) { return next(request_json(r)); },
                   [next](const MessageRequest& r, Host&) { return next(request_json(r)); }};
}

Plugin make_dialog_plugin(Backend backend) {
    // The three commands share one copy of the backend through this pointer.
    auto shared = std::make_shared<Backend>(std::move(backend));
    auto file_command = [shared](FileAction action) {
        return [shared, action](const Call& call) {
            Result<FileRequest> parsed = parse_file_request(action, call.request);
            // A malformed request is answered with its refusal, and the backend is not called.
            if (!parsed) return answer_error(parsed.error());
            return shared->file(*parsed, call.host);
        };
    };
    // The commands carry no arg specs: each checks its own arguments in parse_file_request or
    // parse_message_request.
    Plugin plugin{"dialog", {}, {}};
    plugin.commands.push_back({"open", file_command(FileAction::open)});
    plugin.commands.push_back({"save", file_command(FileAction::save)});
    plugin.commands.push_back({"message", [shared](const Call& call) {
                                   Result<MessageRequest> parsed =
                                       parse_message_request(call.request);
                                   if (!parsed) return answer_error(parsed.error());
                                   return shared->message(*parsed, call.host);
                               }});
    return plugin;
}

}  // namespace zt::platform::dialog
