/*
 * Runs the headless transport. serve reads one line at a time with read_line, capped at the
 * request limit, turns it into a Request, hands it to the router and then runs HeadlessHost's task
 * queue on the calling thread until the router's callback has answered; only then does it write
 * the answer line and read the next one. post_to_main fills tasks_ under the mutex, and pump_until
 * empties it. Page events and channel messages are dropped.
 */
#include "platform/headless/headless.hpp"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/bridge.hpp"
#include "platform/events.hpp"
#include "platform/request_limits.hpp"

namespace zt::platform::headless {
namespace {

// Compact JSON that replaces invalid UTF-8 instead of throwing, so an id or error text with bad
// bytes still yields a line.
std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// line: a whole line within the limit; too_long: a line past the limit, already read to its end;
// end: the input ended before any byte of a new line.
enum class LineRead { line, too_long, end };

// One line without its line break. A line longer than `max_bytes` is read to its end but not
// kept, so a runaway line costs no more memory than the limit.
LineRead read_line(std::istream& in, std::string& line, std::size_t max_bytes) {
    line.clear();
    bool too_long = false;
    bool any = false;
    char chunk[64 * 1024];
    for (;;) {
        in.getline(chunk, sizeof chunk);
        const auto extracted = static_cast<std::size_t>(in.gcount());
        // getline sets failbit without eof when the buffer filled before a line break; gcount is
        // then exactly 65535 and the line goes on.
        const bool full = in.fail() && !in.eof() && extracted == sizeof chunk - 1;
        const bool ended = !in.fail() && !in.eof();  // the line break was extracted too
        // A found line break is counted by gcount but not stored: "ab\n" gives gcount 3 and 2
        // stored bytes.
        const std::size_t stored = ended ? extracted - 1 : extracted;
        // An empty line "\n" still extracts its break and counts as a line; a read at the end of
        // input extracts nothing.
        any = any || extracted > 0;
        if (!too_long) {
            // Past the limit the kept text is dropped and its memory released, and later chunks
            // are read but not kept, so the stream stays at the next line.
            if (line.size() + stored > max_bytes) {
                too_long = true;
                line.clear();
                line.shrink_to_fit();
            } else {
                line.append(chunk, stored);
            }
        }
        // Clearing failbit lets the next getline continue the same line.
        if (full) {
            in.clear();
            continue;
        }
        if (!any) return LineRead::end;
        return too_long ? LineRead::too_long : LineRead::line;
    }
}

}  // namespace

void HeadlessHost::post_to_main(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

void HeadlessHost::emit(const std::string&, const Json&) {}

void HeadlessHost::send_channel(std::uint64_t, const Json&) {}

// done is tested before each wait, so an answer given inside router.invoke returns at once;
// otherwise a posted task must make done true. A task runs outside the lock, so it may post more
// tasks.
void HeadlessHost::pump_until(const std::function<bool()>& done) {
    while (!done()) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [&] { return !tasks_.empty(); });
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

Plugin headless_event_plugin() {
    // The registry lives as long as the plugin's lambda that holds it.
    auto registry = std::make_shared<EventRegistry>();
    return make_event_plugin(
        {[registry] { return registry.get(); }, [](const std::string&, const Json&) {}});
}

// Builds the same bytes as write_answer_line and strips its trailing '\n'.
std::string answer_line(const Json& id, const Answer& answer) {
    std::ostringstream line;
    write_answer_line(line, id, answer);
    std::string text = std::move(line).str();
    text.pop_back();  // the line break
    return text;
}

// Only the id and the error text are encoded here; an ok answer's text is written as it stands, so
// it must already be JSON.
void write_answer_line(std::ostream& out, const Json& id, const Answer& answer) {
    out << "{\"id\":" << json_text(id);
    if (answer.ok) {
        // A value may be a report of hundreds of megabytes: written as it is, never copied.
        out << ",\"ok\":true,\"value\":";
        out.write(answer.text.data(), static_cast<std::streamsize>(answer.text.size()));
    } else {
        out << ",\"ok\":false,\"error\":" << json_text(answer.text);
    }
    out << "}\n";
}

int serve(Router& router, HeadlessHost& host, std::istream& in, std::ostream& out,
          const RequestLimits& limits) {
    std::string line;
    for (;;) {
        LineRead read = read_line(in, line, limits.max_bytes);
        if (read == LineRead::end) break;
        // Drops the '\r' of a CRLF line break.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Result<Json> message = read == LineRead::too_long
                                   ? Result<Json>(fail(size_refusal(limits.max_bytes)))
                                   : read_message_json(line, limits);
        Json id = nullptr;
        // This default text stays when read_message_json gives a discarded value.
        Result<Request> request = fail("invalid request: the line is not JSON");
        if (!message) {
            request = fail("invalid request: the line is " + message.error());
        } else if (!message->is_discarded()) {
            // The id is read before request_from_message takes the message, so even a malformed
            // request's answer carries its id.
            if (message->is_object()) id = message->value("id", Json(nullptr));
            request = request_from_message(std::move(*message));
            if (!request) {
                request = fail(
                    "invalid request: expected an object with \"id\", \"cmd\" (a string) and "
                    "\"args\"");
            }
        }
        Answer answer;
        if (!request) {
            answer = answer_error(request.error());
        } else {
            bool answered = false;
            router.invoke(std::move(*request), [&](Answer a) {
                answer = std::move(a);
                answered = true;
            });
            host.pump_until([&] { return answered; });
        }
        write_answer_line(out, id, answer);
        answer = Answer{};
        out << std::flush;
    }
    // The router is shut down only once the input has ended.
    router.shutdown();
    return 0;
}

}  // namespace zt::platform::headless
