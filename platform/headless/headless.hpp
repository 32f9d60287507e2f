#pragma once
// The headless transport: one JSON request per line in, one JSON answer per line out.
//   request: {"id": <any>, "cmd": "<name>", "args": <value, {} when absent>}
//   answer:  {"id": <same>, "ok": true, "value": <value>} or
//            {"id": <same>, "ok": false, "error": "<message>"}
// Requests run one at a time, each after the previous one was answered, so a script of
// statements runs in its order. Events and channel messages have no place in the protocol and
// are dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>

#include "platform/request_limits.hpp"
#include "platform/router.hpp"

namespace zt::platform::headless {

class HeadlessHost : public Host {
public:
    void post_to_main(std::function<void()> task) override;
    void emit(const std::string& event, const Json& payload) override;
    void send_channel(std::uint64_t channel, const Json& message) override;

    // Runs posted tasks on the calling (main) thread until `done` answers true.
    void pump_until(const std::function<bool()>& done);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// The "event" plugin without a page: listeners are kept and answered as in the window, and
// events reach none of them.
Plugin headless_event_plugin();

// Serves `in` until its end, then shuts the router down and answers 0. A line past `limits`
// is answered with its refusal and the next line is served as usual.
int serve(Router& router, HeadlessHost& host, std::istream& in, std::ostream& out,
          const RequestLimits& limits = {});

// The answer line for one request line (without the line break); exposed for tests.
std::string answer_line(const Json& id, const Answer& answer);
// The same line with its line break, written straight to `out`.
void write_answer_line(std::ostream& out, const Json& id, const Answer& answer);

}  // namespace zt::platform::headless
