#pragma once
// The one command router that both hosts (the window and zentally-headless) put between the page
// and the native half. A request whose name begins "plugin:" must pass the permission list and
// goes to a plugin; every other name goes to the program's handler. The router knows nothing of
// the program: its handler, the plugins and the permission list are handed to it.
//
// Threads: `invoke` is called on the host's main thread. The program's handler and plugin
// commands marked `Runs::main_thread` run there, synchronously; every other plugin command runs as
// a task on one of the router's worker threads and its answer is handed back through
// `Host::post_to_main`, so `respond` is always called on the main thread, exactly once.
// `invoke_decoded` moves the decoding of a request to a worker as well, for requests too large to
// read on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl.hpp"
#include "platform/result.hpp"

namespace zt::platform {

using Json = nlohmann::json;

// One command call as a host received it.
struct Request {
    std::string name;            // exactly as sent, e.g. "plugin:sql|load" or "write_text_file"
    Json args = Json::object();  // {} when the caller sent none
    bool bytes_payload = false;  // the body came as raw bytes instead of JSON
};

// One answer: the JSON text of the value, or a message text that rejects the call.
struct Answer {
    bool ok = true;
    std::string text;
};

inline Answer answer_value(std::string json_text) {
    return Answer{true, std::move(json_text)};
}
inline Answer answer_error(std::string message) {
    return Answer{false, std::move(message)};
}
// Invalid UTF-8 in a text is replaced rather than thrown on.
inline Answer answer_json(const Json& value) {
    return Answer{true, value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

using Respond = std::function<void(Answer)>;

// What a host gives the router and the plugins. Every member may be called from any thread.
class Host {
public:
    virtual ~Host() = default;
    // Runs `task` on the host's main thread, later.
    virtual void post_to_main(std::function<void()> task) = 0;
    // An event by name to every listener of the page (dropped files, for example).
    virtual void emit(const std::string& event, const Json& payload) = 0;
    // One message to a channel the page passed as an argument (download progress, for example).
    virtual void send_channel(std::uint64_t channel, const Json& message) = 0;
};

// A channel argument is the text "__CHANNEL__:<id>"; answers the id, or nothing for any other
// value.
inline constexpr std::string_view channel_prefix = "__CHANNEL__:";
std::optional<std::uint64_t> channel_id(const Json& value);

// Argument checks shared by the program's commands and the plugins, with the texts the page sees.
enum class ArgKind {
    text,           // a JSON string
    optional_text,  // absent, null or a string
    text_list,      // an array of strings
    list,           // an array of any values
    optional_list,  // absent, null or an array
    integer,        // a whole number that fits i64
    boolean,
    optional_boolean,
    object,
    any,  // present, any value
};

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

// Reads the keys in order and answers the refusal of the first that fails, or nothing:
// "invalid args `{key}` for command `{command}`: {reason}".
std::optional<std::string> check_args(std::string_view command, const Json& args,
                                      bool bytes_payload, std::span<const ArgSpec> specs);

enum class Runs { worker, main_thread };

// What a plugin command receives.
struct Call {
    const Request& request;
    const Json& scope;  // the permission's scope for this command, null when it has none
    Host& host;
};

using CommandFn = std::function<Answer(const Call&)>;

struct PluginCommand {
    std::string name;  // without prefix: "load" for "plugin:sql|load"
    CommandFn fn;
    Runs runs = Runs::worker;
    // Checked in order by the router before `fn` runs, refused under `name` ("invalid args `db`
    // for command `load`: ..."); `fn` only sees arguments that passed.
    std::vector<ArgSpec> args = {};
};

// "command {name} failed: there is not enough memory to run it.", for a command that has no
// report to name.
std::string out_of_memory_refusal(std::string_view command);

// Checks the command's arguments, then runs it on the calling thread: the refusal, the answer,
// out_of_memory_refusal for an allocation failure, or "command {request name} failed: {what}"
// for any other exception.
Answer run_plugin_command(const PluginCommand& command, const Call& call);

struct Plugin {
    std::string name;  // "sql" for "plugin:sql|…"
    std::vector<PluginCommand> commands;
    std::function<void()> on_exit;  // called once by Router::shutdown, after the last task ended
};

// The program's handler: answers the request, or nothing when the name is not one of its
// commands (the router then answers "Command {} not found").
using ProgramHandler = std::function<std::optional<Answer>(const Request&)>;

class Router {
public:
    // `workers` 0 picks the machine's thread count (at least 4).
    Router(Acl acl, Host& host, unsigned workers = 0);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    void add_plugin(Plugin plugin);
    void set_program_handler(ProgramHandler handler);

    // Main thread only. `respond` may run before this returns (refusals, main-thread commands).
    void invoke(Request request, Respond respond);

    // Any thread, once every plugin is added: whether `name` is a permitted plugin command that
    // runs on a worker thread.
    bool runs_on_worker(std::string_view name) const;

    // Main thread only. Runs `decode` on a worker thread, then the request it answers: a worker
    // command on that worker, anything else on the main thread as `invoke` runs it. When `decode`
    // fails (the request could not be read), its message is the answer. `respond` is called on
    // the main thread, exactly once.
    using Decode = std::function<Result<Request>()>;
    void invoke_decoded(Decode decode, Respond respond);

    // Waits for running and queued tasks, stops the workers, then calls every plugin's on_exit
    // in the order of registration. Answers of tasks that finish meanwhile are still posted.
    void shutdown();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zt::platform
