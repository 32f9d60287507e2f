#include "platform/headless/headless.hpp"

#include <istream>
#include <ostream>
#include <string>

namespace zt::platform::headless {
namespace {

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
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

std::string answer_line(const Json& id, const Answer& answer) {
    std::string line = "{\"id\":" + json_text(id);
    if (answer.ok) {
        line += ",\"ok\":true,\"value\":" + answer.text;
    } else {
        line += ",\"ok\":false,\"error\":" + json_text(answer.text);
    }
    line += '}';
    return line;
}

int serve(Router& router, HeadlessHost& host, std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Json request = Json::parse(line, nullptr, false);
        Json id = nullptr;
        Answer answer;
        if (request.is_discarded()) {
            answer = answer_error("invalid request: the line is not JSON");
        } else if (!request.is_object() || !request.contains("cmd") ||
                   !request["cmd"].is_string()) {
            if (request.is_object()) id = request.value("id", Json(nullptr));
            answer = answer_error(
                "invalid request: expected an object with \"id\", \"cmd\" (a string) and "
                "\"args\"");
        } else {
            id = request.value("id", Json(nullptr));
            Request call{request["cmd"].get<std::string>(), request.value("args", Json::object()),
                         false};
            bool answered = false;
            router.invoke(std::move(call), [&](Answer a) {
                answer = std::move(a);
                answered = true;
            });
            host.pump_until([&] { return answered; });
        }
        out << answer_line(id, answer) << '\n' << std::flush;
    }
    router.shutdown();
    return 0;
}

}  // namespace zt::platform::headless
