/*
 * Tests PageEndings, which decides after each end of the page's web process whether to load the
 * page again. It also tests the two functions that word such an end for the log and for the page.
 * Each case feeds a fresh PageEndings a series of times measured from one fixed start, so no real
 * clock is read. The texts are checked for every PageEnd cause, once with the reload wording and
 * once with the give-up wording.
 */
#include "platform/window/page_endings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using zt::platform::PageEnd;
using zt::platform::PageEndings;
using namespace std::chrono_literals;

// Endings at the given seconds after a start, and whether the page is loaded again after each.
TEST(PageEndings, GivesUpAtTheThirdEndingWithinAMinute) {
    struct Case {
        std::string name;
        std::vector<std::chrono::milliseconds> at;
        std::vector<bool> reload;
    };
    // The expected answers follow one rule: an ending is refused when it would be the third within
    // less than a minute. For example, at 0, 30s and 59.999s the third is refused, while at 0, 30s
    // and 60s the first has just left the window. At 105s in the last case, the endings at 50s and
    // 100s still count and the one at 0 does not.
    const std::vector<Case> cases{
        {"one ending", {0ms}, {true}},
        {"two quick endings", {0ms, 100ms}, {true, true}},
        {"three quick endings", {0ms, 100ms, 200ms}, {true, true, false}},
        {"the third just inside the minute", {0ms, 30s, 59'999ms}, {true, true, false}},
        {"the first a minute old when the third comes", {0ms, 30s, 60s}, {true, true, true}},
        {"endings spread over minutes",
         {0ms, 40s, 80s, 120s, 160s},
         {true, true, true, true, true}},
        // a quiet spell after two endings does not carry them over
        {"two, a pause, two", {0ms, 1s, 70s, 71s}, {true, true, true, true}},
        {"two, a pause, three", {0ms, 1s, 70s, 71s, 72s}, {true, true, true, true, false}},
        // the endings counted are those of the last minute, not the first three ever
        {"the second and the fourth within a minute",
         {0ms, 50s, 100s, 105s},
         {true, true, true, false}},
    };
    // A default time_point is the clock's epoch, and only the differences between the fed times
    // matter.
    const PageEndings::Clock::time_point start{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageEndings endings;
        std::vector<bool> reload;
        for (auto at : c.at) reload.push_back(endings.reload_after(start + at));
        EXPECT_EQ(reload, c.reload);
    }
}

TEST(PageEndings, NamesTheCauseInTheLogAndTheMessage) {
    struct Case {
        PageEnd end;
        std::string cause;
    };
    const std::vector<Case> cases{
        {PageEnd::crashed, "its web process crashed"},
        {PageEnd::memory_limit, "its web process passed its memory limit"},
        {PageEnd::ended_by_program, "its web process was ended"},
        {PageEnd::unknown, "its web process ended for an unknown reason"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        // The second argument chooses the wording: true says the page is loaded again, false says
        // it has stopped three times and is given up.
        EXPECT_EQ(zt::platform::page_end_log(c.end, true),
                  "zentally: the page stopped: " + c.cause + "; loading it again.\n");
        EXPECT_EQ(zt::platform::page_end_log(c.end, false),
                  "zentally: the page stopped: " + c.cause +
                      "; it stopped three times within a minute and is not loaded again.\n");
        EXPECT_EQ(zt::platform::page_gone_text(c.end),
                  "The page stopped unexpectedly three times within a minute, the last time "
                  "because " +
                      c.cause +
                      ", so it is not loaded again. Your saved data is safe. Each stop is logged "
                      "on the program's standard error output (stderr). Close Zentally and start "
                      "it again.");
    }
}

}  // namespace
