#pragma once
// What the window does when the web view's process ends under the page: it loads the page again,
// unless the page keeps ending, when loading it again would only loop.

#include <chrono>
#include <deque>
#include <string>

namespace zt::platform {

// Why the page's web process ended.
enum class PageEnd { crashed, memory_limit, ended_by_program, unknown };

class PageEndings {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int give_up_count = 3;
    static constexpr Clock::duration span = std::chrono::minutes(1);

    // Notes an ending at `now` and answers whether the page is to be loaded again: false once
    // `give_up_count` endings fall within `span` of each other.
    bool reload_after(Clock::time_point now);

private:
    std::deque<Clock::time_point> recent_;
};

// The line written to stderr for one ending, with its line feed.
std::string page_end_log(PageEnd end, bool reloading);

// The native message shown when the page is not loaded again: its headline, and its text.
inline constexpr const char* page_gone_headline = "Zentally's page keeps stopping";
std::string page_gone_text(PageEnd last);

}  // namespace zt::platform
