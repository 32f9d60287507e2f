/*
 * Routes each request either to the program's handler or, for names that start with "plugin:", to
 * a plugin command, which must first pass the permission list and then the command's argument
 * specs. Router::State holds the permission list, the plugins, and a task queue guarded by a mutex
 * that the worker threads drain. Worker commands run on a worker, and their answers are posted
 * back to the main thread through Host::post_to_main. invoke_decoded also moves the decoding onto
 * a worker, then runs the request there or posts it to the main thread for invoke. shutdown joins
 * the workers once the queue is empty, then calls each plugin's on_exit.
 */
#include "platform/router.hpp"

#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace zt::platform {
namespace {

// Every caller checks this prefix before plugin_target strips its length from the name.
constexpr std::string_view plugin_prefix = "plugin:";

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

// The words for what a JSON value is, as the type refusal names it.
std::string found_words(const Json& value) {
    // Builds the words for a refused value, for example `5` gives "integer `5`" and `"a"` gives
    // the string "a" with its JSON quotes. Any other type, such as binary, is named "bytes".
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // dump with replace turns invalid UTF-8 into replacement characters instead of
            // throwing while the refusal is being built.
            return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "bytes";
    }
}

// For example, `true` against "a string" gives "invalid type: boolean `true`, expected a string".
std::string type_refusal(const Json& found, std::string_view expected) {
    return "invalid type: " + found_words(found) + ", expected " + std::string(expected);
}

// The parser keeps a whole number above INT64_MAX as unsigned, which is_number_integer() also
// answers true for; read as i64 it would wrap to a negative number.
bool fits_i64(const Json& value) {
    // An unsigned 5 passes, but 9223372036854775808 (2^63) is above INT64_MAX and fails.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
    }
    // Signed integers always fit. A float such as 1.0 fails, because is_number_integer answers
    // false for floats.
    return value.is_number_integer();
}

// The reason a present value is not of `kind`, or nothing.
std::optional<std::string> kind_refusal(const Json& value, ArgKind kind) {
    // Optional kinds accept null here, while an absent key is handled by check_args. For a
    // text_list, the refusal names the first item that is not a string, so ["a", 3] gives "invalid
    // type: integer `3`, expected a string".
    switch (kind) {
        case ArgKind::text:
            if (value.is_string()) return std::nullopt;
            return type_refusal(value, "a string");
        case ArgKind::optional_text:
            if (value.is_null() || value.is_string()) return std::nullopt;
            return type_refusal(value, "a string");
        case ArgKind::text_list:
            if (!value.is_array()) return type_refusal(value, "a sequence");
            for (const Json& item : value) {
                if (!item.is_string()) return type_refusal(item, "a string");
            }
            return std::nullopt;
        case ArgKind::list:
            if (value.is_array()) return std::nullopt;
            return type_refusal(value, "a sequence");
        case ArgKind::optional_list:
            if (value.is_null() || value.is_array()) return std::nullopt;
            return type_refusal(value, "a sequence");
        case ArgKind::integer:
            if (fits_i64(value)) return std::nullopt;
            return type_refusal(value, "i64");
        case ArgKind::boolean:
            if (value.is_boolean()) return std::nullopt;
            return type_refusal(value, "a boolean");
        case ArgKind::optional_boolean:
            if (value.is_null() || value.is_boolean()) return std::nullopt;
            return type_refusal(value, "a boolean");
        case ArgKind::object:
            if (value.is_object()) return std::nullopt;
            return type_refusal(value, "a map");
        case ArgKind::any:
            return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators, which then passes.
    return std::nullopt;
}

// Only these three kinds may be absent; `any` must still be present.
bool is_optional(ArgKind kind) {
    return kind == ArgKind::optional_text || kind == ArgKind::optional_list ||
           kind == ArgKind::optional_boolean;
}

}  // namespace

std::string out_of_memory_refusal(std::string_view command) {
    return "command " + std::string(command) + " failed: there is not enough memory to run it.";
}

// Argument refusals use the short command.name, while exception texts use the full request.name.
// bad_alloc and length_error are caught before std::exception, from which both derive, so the
// memory text wins over their what().
Answer run_plugin_command(const PluginCommand& command, const Call& call) {
    const Request& request = call.request;
    if (auto refusal =
            check_args(command.name, request.args, request.bytes_payload, command.args)) {
        return answer_error(std::move(*refusal));
    }
    try {
        return command.fn(call);
    } catch (const std::bad_alloc&) {
        return answer_error(out_of_memory_refusal(request.name));
    } catch (const std::length_error&) {
        return answer_error(out_of_memory_refusal(request.name));
    } catch (const std::exception& error) {
        return answer_error("command " + request.name + " failed: " + error.what());
    }
}

// "__CHANNEL__:42" gives 42. "__CHANNEL__:" (no digits), "__CHANNEL__:4x" (end short of the text),
// "__CHANNEL__:-1" (from_chars takes no sign for unsigned types) and a value beyond 2^64-1 (out of
// range) all give nothing.
std::optional<std::uint64_t> channel_id(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with(channel_prefix)) return std::nullopt;
    std::string_view digits = std::string_view(text).substr(channel_prefix.size());
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::string> check_args(std::string_view command, const Json& args,
                                      bool bytes_payload, std::span<const ArgSpec> specs) {
    auto refuse = [&](std::string_view key, const std::string& reason) {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + reason;
    };
    for (const ArgSpec& spec : specs) {
        // A bytes payload is refused at the first spec, even an optional one, so only commands
        // with no specs accept one.
        if (bytes_payload) {
            return refuse(spec.key, "command " + std::string(command) +
                                        " expected a value for key " + std::string(spec.key) +
                                        " but the IPC call used a bytes payload");
        }
        const Json* value = nullptr;
        // When args is not an object, such as an array, every key counts as absent.
        if (args.is_object()) {
            auto found = args.find(std::string(spec.key));
            if (found != args.end()) value = &*found;
        }
        if (value == nullptr) {
            // A key that is present but null is not skipped; kind_refusal accepts it only for the
            // optional kinds.
            if (is_optional(spec.kind)) continue;
            return refuse(spec.key, "command " + std::string(command) + " missing required key " +
                                        std::string(spec.key));
        }
        if (auto reason = kind_refusal(*value, spec.kind)) return refuse(spec.key, *reason);
    }
    return std::nullopt;
}

struct Router::State {
    Acl acl;
    Host& host;
    ProgramHandler program;
    // push_back on a deque keeps references to its existing elements valid, so the pointers that
    // find returns survive later add_plugin calls.
    std::deque<Plugin> plugins;  // references stay valid while plugins are added

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> workers;
    // stopping is read and written under mutex. shut_down is touched only by shutdown.
    bool stopping = false;
    bool shut_down = false;

    State(Acl a, Host& h) : acl(std::move(a)), host(h) {}

    // Searches in registration order and returns the first match. A later plugin with the same
    // name is searched only for commands the earlier ones lack.
    const PluginCommand* find(std::string_view plugin, std::string_view command) const {
        for (const Plugin& p : plugins) {
            if (p.name != plugin) continue;
            for (const PluginCommand& c : p.commands) {
                if (c.name == command) return &c;
            }
        }
        return nullptr;
    }

    // A plugin command by its full name, or the refusal of the name.
    struct Target {
        const Permission* permission = nullptr;
        const PluginCommand* command = nullptr;
        std::string refusal;
    };

    // The permission list is checked first, so an unpermitted name is refused as not allowed even
    // if such a command exists. "plugin:sql|load" splits at its first '|' into plugin "sql" and
    // command "load"; a name with no '|' is not found.
    Target plugin_target(std::string_view name) const {
        Target target;
        target.permission = acl.find(name);
        if (target.permission == nullptr) {
            target.refusal = not_allowed_text(name);
            return target;
        }
        std::string_view rest = name.substr(plugin_prefix.size());
        std::size_t bar = rest.find('|');
        if (bar != std::string_view::npos) {
            target.command = find(rest.substr(0, bar), rest.substr(bar + 1));
        }
        if (target.command == nullptr) target.refusal = not_found_text(name);
        return target;
    }

    // On the calling thread; the answer goes back through the main thread.
    void run_and_post(const Target& target, const Request& request, Respond respond) {
        // Runs on the worker that called it. The answer is moved into a posted task, so respond
        // runs on the main thread.
        Answer answer =
            run_plugin_command(*target.command, Call{request, target.permission->scope, host});
        host.post_to_main([respond = std::move(respond), answer = std::move(answer)]() mutable {
            respond(std::move(answer));
        });
    }

    // Queues `task` for a worker; after shutdown the workers are gone and it runs here instead.
    void run_on_worker(std::function<void()> task) {
        {
            // The lock is released before task() runs below, so a task that queues another cannot
            // deadlock on mutex.
            std::lock_guard lock(mutex);
            if (!stopping) {
                tasks.push_back(std::move(task));
                wake.notify_one();
                return;
            }
        }
        task();
    }

    // In the program branch, only allocation failures are caught. An absent handler, or one that
    // answers nothing, gives "Command {name} not found".
    void invoke(Request request, Respond respond) {
        std::string_view name = request.name;
        if (!name.starts_with(plugin_prefix)) {
            std::optional<Answer> answer;
            try {
                if (program) answer = program(request);
            } catch (const std::bad_alloc&) {
                answer = answer_error(out_of_memory_refusal(name));
            } catch (const std::length_error&) {
                answer = answer_error(out_of_memory_refusal(name));
            }
            respond(answer ? std::move(*answer) : answer_error(not_found_text(name)));
            return;
        }
        Target target = plugin_target(name);
        if (target.command == nullptr) {
            respond(answer_error(std::move(target.refusal)));
            return;
        }
        // Main-thread commands answer synchronously, before invoke returns.
        if (target.command->runs == Runs::main_thread) {
            respond(
                run_plugin_command(*target.command, Call{request, target.permission->scope, host}));
            return;
        }
        // The copied Target holds pointers into acl and plugins, which stay valid until State is
        // destroyed, after the workers are joined.
        run_on_worker(
            [this, target, request = std::move(request), respond = std::move(respond)]() mutable {
                run_and_post(target, request, std::move(respond));
            });
    }

    // Returns only when stopping is set and the queue is empty, so tasks still queued at shutdown
    // run before join returns.
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

// Each worker captures a raw State pointer. That pointer stays valid because ~Router joins the
// workers through shutdown before state_ is released. With 0 workers, a 2-thread machine (or one
// reporting 0) gets 4 and a 16-thread machine gets 16.
Router::Router(Acl acl, Host& host, unsigned workers)
    : state_(std::make_shared<State>(std::move(acl), host)) {
    if (workers == 0) workers = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workers; ++i) {
        state_->workers.emplace_back([state = state_.get()] { state->work(); });
    }
}

Router::~Router() {
    shutdown();
}

// Pushes without the mutex, while invoke_decoded reads plugins on worker threads, so plugins are
// added before such calls.
void Router::add_plugin(Plugin plugin) {
    state_->plugins.push_back(std::move(plugin));
}

void Router::set_program_handler(ProgramHandler handler) {
    state_->program = std::move(handler);
}

void Router::invoke(Request request, Respond respond) {
    state_->invoke(std::move(request), std::move(respond));
}

bool Router::runs_on_worker(std::string_view name) const {
    if (!name.starts_with(plugin_prefix)) return false;
    State::Target target = state_->plugin_target(name);
    return target.command != nullptr && target.command->runs == Runs::worker;
}

// The lambda holds its own shared_ptr, so State outlives this Router for as long as the task needs
// it.
void Router::invoke_decoded(Decode decode, Respond respond) {
    std::shared_ptr<State> state = state_;
    state->run_on_worker(
        [state, decode = std::move(decode), respond = std::move(respond)]() mutable {
            // On a worker thread an escaping exception would end the program.
            Result<Request> decoded =
                fail("The call could not be read: there is not enough memory to read it.");
            // decoded starts as the out-of-memory failure, so that message stays the answer when
            // decode throws bad_alloc or length_error.
            try {
                decoded = decode();
            } catch (const std::bad_alloc&) {
            } catch (const std::length_error&) {
            }
            if (!decoded) {
                state->host.post_to_main([respond = std::move(respond),
                                          answer = answer_error(decoded.error())]() mutable {
                    respond(std::move(answer));
                });
                return;
            }
            Request& request = *decoded;
            // A worker command runs here on this worker, so the request is not moved to the main
            // thread and back again.
            if (request.name.starts_with(plugin_prefix)) {
                State::Target target = state->plugin_target(request.name);
                if (target.command != nullptr && target.command->runs == Runs::worker) {
                    state->run_and_post(target, request, std::move(respond));
                    return;
                }
            }
            // The program's commands and the main-thread plugin commands, as `invoke` runs them.
            state->host.post_to_main(
                [state, request = std::move(request), respond = std::move(respond)]() mutable {
                    // invoke looks the target up again on the main thread and answers refusals and
                    // main-thread commands there.
                    state->invoke(std::move(request), std::move(respond));
                });
        });
}

void Router::shutdown() {
    State& state = *state_;
    // A second call, such as ~Router after an explicit shutdown, does nothing.
    if (state.shut_down) return;
    state.shut_down = true;
    {
        std::lock_guard lock(state.mutex);
        state.stopping = true;
    }
    state.wake.notify_all();
    for (std::thread& worker : state.workers) worker.join();
    // After this, run_on_worker runs tasks on its caller, because stopping is set.
    state.workers.clear();
    for (Plugin& plugin : state.plugins) {
        // Runs after the join, so no worker task is still using a plugin.
        if (plugin.on_exit) plugin.on_exit();
    }
}

}  // namespace zt::platform
