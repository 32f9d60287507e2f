/*
 * Counts recent endings of the page's web process and words the log line and the message shown for
 * them. PageEndings keeps only the times of endings within the last span, so three endings within
 * a minute stop the reloading.
 */
#include "platform/window/page_endings.hpp"

#include <string_view>

namespace zt::platform {
namespace {

std::string_view cause(PageEnd end) {
    switch (end) {
        case PageEnd::crashed:
            return "its web process crashed";
        case PageEnd::memory_limit:
            return "its web process passed its memory limit";
        case PageEnd::ended_by_program:
            return "its web process was ended";
        case PageEnd::unknown:
            break;
    }
    // An unknown ending, or any value outside the listed ones, falls through to this text.
    return "its web process ended for an unknown reason";
}

// The texts below say how many endings make the window give up.
static_assert(PageEndings::give_up_count == 3);

}  // namespace

bool PageEndings::reload_after(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= span) recent_.pop_front();
    recent_.push_back(now);
    return recent_.size() < static_cast<std::size_t>(give_up_count);
}

std::string page_end_log(PageEnd end, bool reloading) {
    std::string line = "zentally: the page stopped: ";
    line += cause(end);
    line += reloading ? "; loading it again.\n"
                      : "; it stopped three times within a minute and is not loaded again.\n";
    return line;
}

std::string page_gone_text(PageEnd last) {
    std::string text =
        "The page stopped unexpectedly three times within a minute, the last time because ";
    text += cause(last);
    text +=
        ", so it is not loaded again. Your saved data is safe. Each stop is logged on the "
        "program's standard error output (stderr). Close Zentally and start it again.";
    return text;
}

}  // namespace zt::platform
