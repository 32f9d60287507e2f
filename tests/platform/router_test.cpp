/*
 * Tests the Router's dispatch of page requests to the program handler and to plugin commands.
 * QueueHost implements Host by queuing posted tasks until the test pumps them on its own thread,
 * so each test can see whether an answer arrives during invoke or only after a main-thread
 * delivery. demo_plugin supplies commands that report the thread they ran on, emit an event,
 * throw, or echo their ACL scope, and test_acl permits them. The tests cover routing and refusal
 * by name, argument checks before a command runs, shutdown order, decoded requests, bridge
 * messages and channel ids.
 */
#include "platform/router.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/bridge.hpp"

namespace zt::platform {
namespace {

// A host whose main thread is the test's: posted tasks wait until the test pumps them.
class QueueHost : public Host {
public:
    // Queues the task instead of running it, and wakes a pump blocked in the wait below; the test
    // thread later plays the main thread by pumping.
    void post_to_main(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_one();
    }
    // Recorded under the same mutex because worker commands such as slow call emit from their own
    // thread.
    void emit(const std::string& event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        events.emplace_back(event, payload);
    }
    // Channel sends are dropped; no test here looks at them.
    void send_channel(std::uint64_t, const Json&) override {}

    // Runs posted tasks until `count` have run.
    void pump(int count) {
        // Each step blocks until a task is posted, so asking for more tasks than will ever arrive
        // hangs the test; callers pass exactly the deliveries they expect.
        for (int i = 0; i < count; ++i) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers a task posted before the wait began as well as spurious
                // wakeups.
                posted_.wait(lock, [&] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Run outside the lock: a task that posts again, such as a main-thread request
            // followed by its answer, would otherwise deadlock on the non-recursive mutex_.
            task();
        }
    }

    // Event name and payload pairs, in the order emit received them.
    std::vector<std::pair<std::string, Json>> events;

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// A null value grants a name with no scope; scoped gets an object that its command echoes back.
// missing is permitted but demo_plugin defines no such command, so it reaches the not-found path
// after passing the ACL.
Acl test_acl() {
    return Acl({{"plugin:demo|slow", nullptr},
                {"plugin:demo|here", nullptr},
                {"plugin:demo|throws", nullptr},
                {"plugin:demo|scoped", Json{{"urlPrefixes", {"https://"}}}},
                {"plugin:demo|missing", nullptr}});
}

// When exits is given, on_exit appends "demo", so the shutdown test can count how often the plugin
// was closed.
Plugin demo_plugin(std::vector<std::string>* exits = nullptr) {
    Plugin p{"demo", {}, {}};
    // No Runs value is given, so this is the worker command: it emits its args as "progress" and
    // answers its thread id as a JSON string.
    p.commands.push_back({"slow", [](const Call& call) {
                              call.host.emit("progress", call.request.args);
                              std::ostringstream id;
                              id << std::this_thread::get_id();
                              return answer_json(id.str());
                          }});
    // Declared Runs::main_thread; the tests compare its answered thread id with the test's own
    // thread.
    p.commands.push_back({"here",
                          [](const Call&) {
                              std::ostringstream id;
                              id << std::this_thread::get_id();
                              return answer_json(id.str());
                          },
                          Runs::main_thread});
    p.commands.push_back(
        {"throws", [](const Call&) -> Answer { throw std::runtime_error("boom"); }});
    // Answers the scope object that the ACL entry attached to this name.
    p.commands.push_back({"scoped", [](const Call& call) { return answer_json(call.scope); }});
    if (exits) p.on_exit = [exits] { exits->push_back("demo"); };
    return p;
}

std::string this_thread_id() {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return id.str();
}

// Worker commands run off the main thread and answer on it, only once the host delivers.
TEST(Router, WorkerCommandsAnswerThroughTheMainThread) {
    QueueHost host;
    Router router(test_acl(), host, 2);
    router.add_plugin(demo_plugin());
    std::optional<Answer> answer;
    std::string answered_on;
    router.invoke(Request{"plugin:demo|slow", {{"step", 1}}}, [&](Answer a) {
        answer = std::move(a);
        answered_on = this_thread_id();
    });
    // The worker's answer is posted to the main thread, so the callback cannot have run before the
    // pump.
    EXPECT_FALSE(answer.has_value());
    host.pump(1);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok) << answer->text;
    // The answer is the worker's thread id, which must differ from the test thread; the callback
    // itself ran on the test thread, inside pump.
    EXPECT_NE(Json::parse(answer->text), this_thread_id());
    EXPECT_EQ(answered_on, this_thread_id());
    ASSERT_EQ(host.events.size(), 1u);
    // The progress event carries the request's args unchanged.
    EXPECT_EQ(host.events[0].second, (Json{{"step", 1}}));

    answer.reset();
    // A main-thread command answers during invoke itself, so no pump is needed here.
    router.invoke(Request{"plugin:demo|here"}, [&](Answer a) { answer = std::move(a); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(Json::parse(answer->text), this_thread_id());
}

TEST(Router, RoutesAndRefusesByName) {
    QueueHost host;
    Router router(test_acl(), host, 1);
    router.add_plugin(demo_plugin());
    std::vector<std::string> program_saw;
    // Returning nullopt makes the router report the name as not found.
    router.set_program_handler([&](const Request& r) -> std::optional<Answer> {
        program_saw.push_back(r.name);
        if (r.name == "known") return answer_value("1");
        return std::nullopt;
    });
    struct Case {
        const char* name;
        bool ok;
        const char* text;
    };
    // ACL names match exactly: a different case, a trailing space (hence the double space in the
    // text), another plugin or a bare plugin prefix are refused. missing passes the ACL and then
    // fails as not found.
    const Case cases[] = {
        {"known", true, "1"},
        {"unknown", false, "Command unknown not found"},
        // Program names are never held against the permission list.
        {"plugin", false, "Command plugin not found"},
        {"plugin:demo|missing", false, "Command plugin:demo|missing not found"},
        {"plugin:demo|Here", false, "Command plugin:demo|Here not allowed by ACL"},
        {"plugin:demo|here ", false, "Command plugin:demo|here  not allowed by ACL"},
        {"plugin:other|here", false, "Command plugin:other|here not allowed by ACL"},
        {"plugin:demo", false, "Command plugin:demo not allowed by ACL"},
        {"plugin:demo|scoped", true, R"({"urlPrefixes":["https://"]})"},
        {"plugin:demo|here", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Answer> answer;
        router.invoke(Request{c.name}, [&](Answer a) { answer = std::move(a); });
        // Only a worker command still lacks an answer here; refusals and main-thread commands
        // answered during invoke.
        if (!answer) host.pump(1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->ok, c.ok);
        if (c.text) {
            EXPECT_EQ(answer->text, c.text);
        }
    }
    // Only names without the "plugin:" prefix reach the program handler, including a bare
    // "plugin"; refused plugin names never do.
    EXPECT_EQ(program_saw, (std::vector<std::string>{"known", "unknown", "plugin"}));
}

TEST(Router, PluginFailureBecomesItsText) {
    QueueHost host;
    Router router(test_acl(), host, 1);
    router.add_plugin(demo_plugin());
    std::optional<Answer> answer;
    router.invoke(Request{"plugin:demo|throws"}, [&](Answer a) { answer = std::move(a); });
    host.pump(1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // The exception's message is wrapped with the full command name.
    EXPECT_EQ(answer->text, "command plugin:demo|throws failed: boom");
}

// Shutdown lets queued tasks finish, then closes the plugins.
TEST(Router, ShutdownFinishesTasksThenCallsOnExit) {
    QueueHost host;
    std::vector<std::string> exits;
    int answered = 0;
    {
        Router router(test_acl(), host, 2);
        router.add_plugin(demo_plugin(&exits));
        // Twenty slow calls are queued before shutdown is asked for.
        for (int i = 0; i < 20; ++i) {
            router.invoke(Request{"plugin:demo|slow"}, [&](Answer a) { answered += a.ok; });
        }
        // shutdown returns only after the queued calls have run and on_exit has been called; their
        // answers are still waiting in the host's queue.
        router.shutdown();
        EXPECT_EQ(exits, std::vector<std::string>{"demo"});
        // Each of the 20 answers was posted before shutdown returned, so exactly 20 pumps deliver
        // them all.
        host.pump(20);
        EXPECT_EQ(answered, 20);
    }
    // Destroying the router after shutdown does not call on_exit a second time.
    EXPECT_EQ(exits.size(), 1u);
}

// A plugin command's declared arguments are checked by the router, on the thread the command
// would run on, and refused under its name without the prefix; the command itself never runs.
TEST(Router, PluginArgumentsAreRefusedBeforeTheCommandRuns) {
    QueueHost host;
    Router router(Acl({{"plugin:demo|fetch", nullptr}, {"plugin:demo|show", nullptr}}), host, 1);
    // Atomic because fetch runs on a worker while show runs on the test thread.
    std::atomic<int> runs = 0;
    auto counted = [&runs](const Call&) {
        ++runs;
        return answer_json(nullptr);
    };
    Plugin p{"demo", {}, {}};
    // note is optional_text, so an absent key and a null both pass, but an integer does not.
    p.commands.push_back({.name = "fetch",
                          .fn = counted,
                          .args = {{"id", ArgKind::integer}, {"note", ArgKind::optional_text}}});
    p.commands.push_back({.name = "show",
                          .fn = counted,
                          .runs = Runs::main_thread,
                          .args = {{"path", ArgKind::text}}});
    router.add_plugin(std::move(p));

    struct Case {
        const char* name;
        Json args;
        bool bytes;
        const char* refusal;  // nullptr: the command runs
    };
    // A refusal names the command without its "plugin:demo|" prefix and quotes the failing key.
    // bytes set to true marks a bytes payload, from which no required key can be read.
    const Case cases[] = {
        {"plugin:demo|fetch", {{"id", 1}}, false, nullptr},
        {"plugin:demo|fetch", {{"id", 1}, {"note", nullptr}}, false, nullptr},
        {"plugin:demo|fetch", Json::object(), false,
         "invalid args `id` for command `fetch`: command fetch missing required key id"},
        {"plugin:demo|fetch",
         {{"id", 1}, {"note", 2}},
         false,
         "invalid args `note` for command `fetch`: invalid type: integer `2`, expected a string"},
        {"plugin:demo|fetch", Json::object(), true,
         "invalid args `id` for command `fetch`: command fetch expected a value for key id but "
         "the IPC call used a bytes payload"},
        {"plugin:demo|show", {{"path", "/tmp"}}, false, nullptr},
        {"plugin:demo|show",
         {{"path", 1}},
         false,
         "invalid args `path` for command `show`: invalid type: integer `1`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args.dump());
        runs = 0;
        std::optional<Answer> answer;
        router.invoke(Request{c.name, c.args, c.bytes}, [&](Answer a) { answer = std::move(a); });
        if (!answer) host.pump(1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->ok, c.refusal == nullptr);
        // answer_json(nullptr) answers the text "null".
        EXPECT_EQ(answer->text, c.refusal ? c.refusal : "null");
        // A refused call leaves runs at zero: the command was never entered.
        EXPECT_EQ(runs, c.refusal ? 0 : 1);
    }
}

// A whole number is read as i64: one past its range is the wrong type, never a wrapped value.
TEST(Router, IntegerArgumentsMustFitI64) {
    // check_args is called directly with the command name, args, bytes flag and specs, and returns
    // a refusal text or nothing.
    static constexpr ArgSpec specs[] = {{"n", ArgKind::integer}};
    // 2^63-1 and -2^63 fit. 2^63 and 2^64-1 still parse as unsigned integers and are refused as
    // integers. Anything further out parses as a double and is reported as floating point, as is
    // 1.0, although it is whole.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"9223372036854775807", ""},
        {"-9223372036854775808", ""},
        {"9223372036854775808", "invalid type: integer `9223372036854775808`, expected i64"},
        {"18446744073709551615", "invalid type: integer `18446744073709551615`, expected i64"},
        {"18446744073709551616",
         "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
        {"-9223372036854775809",
         "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
        {"1.0", "invalid type: floating point `1.0`, expected i64"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        // The number is spliced into the JSON text so that the parser, not the test, decides its
        // type.
        auto refusal = check_args("cmd", Json::parse(R"({"n":)" + text + "}"), false, specs);
        EXPECT_EQ(refusal.value_or(""),
                  reason.empty() ? "" : "invalid args `n` for command `cmd`: " + reason);
    }
}

// A decoded request runs where its command runs: worker commands on the worker that decoded it,
// the program's and main-thread commands back on the main thread, refusals as they are.
TEST(Router, DecodedRequestsRunWhereTheirCommandRuns) {
    QueueHost host;
    Router router(test_acl(), host, 2);
    router.add_plugin(demo_plugin());
    std::string program_ran_on;
    router.set_program_handler([&](const Request& r) -> std::optional<Answer> {
        program_ran_on = this_thread_id();
        return answer_json(r.name);
    });
    struct Case {
        // Either a Request or a failure made by fail(), as the decoder would return it.
        Result<Request> decoded;
        bool ok;
        const char* text;  // nullptr: the thread id the command ran on
        bool on_main;
    };
    const Case cases[] = {
        {Request{"plugin:demo|slow"}, true, nullptr, false},
        {Request{"plugin:demo|here"}, true, nullptr, true},
        {Request{"parse_something"}, true, R"("parse_something")", true},
        {Request{"plugin:demo|Slow"}, false, "Command plugin:demo|Slow not allowed by ACL", true},
        {fail("The call is not a command request."), false, "The call is not a command request.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "thread");
        std::string decoded_on;
        std::optional<Answer> answer;
        std::string answered_on;
        program_ran_on.clear();
        // invoke_decoded takes a decoding function and an answer callback; the decoder runs off
        // the test thread, as the check below confirms.
        router.invoke_decoded(
            [&] {
                decoded_on = this_thread_id();
                return c.decoded;
            },
            [&](Answer a) {
                answer = std::move(a);
                answered_on = this_thread_id();
            });
        EXPECT_FALSE(answer.has_value());
        host.pump(1);
        // The first pump delivers either the answer or a request for the main thread; if that
        // request did not answer at once, a second pump delivers its answer.
        if (!answer) host.pump(1);  // a request for the main thread, then its answer
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(decoded_on, this_thread_id());
        EXPECT_EQ(answered_on, this_thread_id());
        EXPECT_EQ(answer->ok, c.ok);
        if (c.text) {
            EXPECT_EQ(answer->text, c.text);
        } else {
            // A command that answers its thread id matches the test thread only when it ran on the
            // main thread.
            EXPECT_EQ(Json::parse(answer->text) == this_thread_id(), c.on_main);
        }
        // Program commands, which lack the "plugin:" prefix, run on the test thread even though
        // decoding happened on a worker.
        if (c.decoded && !c.decoded->name.starts_with("plugin:")) {
            EXPECT_EQ(program_ran_on, this_thread_id());
        }
    }
}

TEST(Router, OnlyPermittedWorkerCommandsRunOnWorkers) {
    QueueHost host;
    Router router(test_acl(), host, 1);
    router.add_plugin(demo_plugin());
    // True only for a permitted worker command that the plugin defines. Main-thread, missing,
    // other-plugin, wrong-case, program and empty names are all false.
    const std::pair<const char*, bool> cases[] = {
        {"plugin:demo|slow", true},      {"plugin:demo|scoped", true},
        {"plugin:demo|here", false},     {"plugin:demo|missing", false},
        {"plugin:other|slow", false},    {"plugin:demo|Slow", false},
        {"parse_amazon_reports", false}, {"", false},
    };
    for (const auto& [name, worker] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(router.runs_on_worker(name), worker);
    }
}

// The page's messages through the bridge's routing: a worker command's message is read off the
// main thread, carrying its unescaped text; any other is read and run at once.
TEST(Router, BridgeMessagesAreReadWhereTheirCommandRuns) {
    QueueHost host;
    Router router(test_acl(), host, 2);
    // Answers both its args and the thread it ran on, so the test can check where the message was
    // read and run.
    Plugin echo{"demo", {}, {}};
    echo.commands.push_back(
        {"slow", [](const Call& call) {
             return answer_json(Json{{"args", call.request.args}, {"thread", this_thread_id()}});
         }});
    router.add_plugin(std::move(echo));
    router.set_program_handler([](const Request& r) -> std::optional<Answer> {
        return answer_json(Json{{"args", r.args}, {"thread", this_thread_id()}});
    });
    auto send = [&](const std::string& text) {
        std::optional<Answer> answer;
        // MessageText owns a strdup copy freed with std::free, and the router takes that
        // ownership.
        route_bridge_message(router, MessageText(strdup(text.c_str()), &std::free),
                             [&](Answer a) { answer = std::move(a); });
        if (!answer) host.pump(1);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(Answer{});
    };

    // One JSON line followed by raw text; the test expects the {"__VERBATIM__":0} object to come
    // back as that trailing text, unescaped, including its newline and non-ASCII characters.
    Answer saved = send(
        "{\"cmd\":\"plugin:demo|slow\",\"args\":{\"values\":[1,{\"__VERBATIM__\":0}]}}\n"
        "{\"a\":\"₹1\"}\nline two");
    ASSERT_TRUE(saved.ok) << saved.text;
    Json echoed = Json::parse(saved.text);
    EXPECT_EQ(echoed["args"], (Json{{"values", {1, "{\"a\":\"₹1\"}\nline two"}}}));
    // The worker command was read and run off the test thread.
    EXPECT_NE(echoed["thread"], this_thread_id());

    Answer program = send(R"({"cmd":"preview","args":{"path":"/tmp/o.txt"}})");
    ASSERT_TRUE(program.ok) << program.text;
    EXPECT_EQ(Json::parse(program.text)["thread"], this_thread_id());

    // A name that only seems to be a worker command is still judged by the full parse.
    Answer doubled = send(R"({"cmd":"plugin:demo|slow","cmd":"preview","args":{}})");
    ASSERT_TRUE(doubled.ok) << doubled.text;
    EXPECT_EQ(Json::parse(doubled.text)["thread"], this_thread_id());

    // Truncated JSON is refused with the generic decode-failure text, not a parser message.
    Answer broken = send(R"({"cmd":"plugin:demo|slow","args":)");
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.text, "The call is not a command request.");
}

TEST(Router, ChannelArgument) {
    // Only "__CHANNEL__:" followed by digits alone gives an id. No digits, trailing characters, a
    // missing prefix, a number or null all give nothing.
    EXPECT_EQ(channel_id(Json("__CHANNEL__:42")), 42u);
    for (const Json& bad :
         {Json("__CHANNEL__:"), Json("__CHANNEL__:4x"), Json("42"), Json(42), Json(nullptr)}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_FALSE(channel_id(bad).has_value());
    }
}

}  // namespace
}  // namespace zt::platform
