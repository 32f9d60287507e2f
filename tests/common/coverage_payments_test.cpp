/*
 * Tests payments_coverage, which compares the dates of an orders report with those of a payments
 * report. It reports how many days payments run past the last order and whether that meets the
 * recommended 20. It also gives suggested payments start and end dates, and how many days the
 * first payment falls after the first order. A table fixes orders from the first to the last day
 * of one month and varies the payment dates and the count of orders placed before payments start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/coverage.hpp"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// The time of day is held as seconds since midnight, so hour 23, minute 59 gives 86340 seconds.
zt::DateTime at(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
    return zt::DateTime{std::chrono::year_month_day{year{y}, month{m}, day{d}},
                        std::chrono::seconds{hour * 3600 + minute * 60}};
}

using Opt = std::optional<zt::DateTime>;

// Trailing days are signed: they go negative when payments end before the last order. The
// suggested dates are compared as ISO date text.
struct Expected {
    std::optional<std::int64_t> trailing_days;
    bool sufficient;
    std::optional<std::string> suggested_end;
    std::optional<std::int64_t> leading_gap_days;
    std::optional<std::string> suggested_start;
};

TEST(CoveragePayments, Table) {
    const Opt first = at(2026, 8, 1, 9, 0);
    const Opt last = at(2026, 8, 31, 23, 59);
    struct Case {
        const char* name;
        Opt orders_first, orders_last, payments_first, payments_last;
        std::uint64_t before;
        Expected expected;
    };
    // Worked numbers: the last order is on Aug 31, so payments ending Sep 20 give 20 trailing days
    // and suggest Sep 20 as the end. Sep 19 23:59 gives 19, because days count by date and not by
    // time. A start on Aug 3 leaves a 2-day leading gap, which spoils sufficiency only when orders
    // exist before it. An end on Aug 28 gives -3. Missing payment dates still count as sufficient.
    const Case cases[] = {
        {"twenty trailing days suffice",
         first,
         last,
         at(2026, 8, 1),
         at(2026, 9, 20),
         0,
         {20, true, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"nineteen do not, whatever the time of day",
         first,
         last,
         at(2026, 8, 1),
         at(2026, 9, 19, 23, 59),
         0,
         {19, false, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"late start without orders before it",
         first,
         last,
         at(2026, 8, 3),
         at(2026, 9, 25),
         0,
         {25, true, "2026-09-20", 2, "2026-08-01"}},
        {"late start with an order before it",
         first,
         last,
         at(2026, 8, 3),
         at(2026, 9, 25),
         1,
         {25, false, "2026-09-20", 2, "2026-08-01"}},
        {"start on the first order's day",
         first,
         last,
         at(2026, 8, 1, 10, 0),
         at(2026, 9, 25),
         5,
         {25, true, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"start before the first order",
         first,
         last,
         at(2026, 7, 20),
         at(2026, 9, 25),
         5,
         {25, true, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"payments end before the last order",
         first,
         last,
         at(2026, 8, 1),
         at(2026, 8, 28),
         0,
         {-3, false, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"no payment dates",
         first,
         last,
         std::nullopt,
         std::nullopt,
         4,
         {std::nullopt, true, "2026-09-20", std::nullopt, "2026-08-01"}},
        {"no order dates",
         std::nullopt,
         std::nullopt,
         at(2026, 8, 3),
         at(2026, 8, 5),
         4,
         {std::nullopt, true, std::nullopt, std::nullopt, std::nullopt}},
        {"suggested end crosses the year",
         at(2026, 12, 1),
         at(2026, 12, 20, 23, 59),
         at(2026, 12, 1),
         at(2027, 1, 9),
         0,
         {20, true, "2027-01-09", std::nullopt, "2026-12-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zt::Coverage got = zt::payments_coverage(c.orders_first, c.orders_last,
                                                       c.payments_first, c.payments_last, c.before);
        EXPECT_EQ(got.trailing_days, c.expected.trailing_days);
        // The recommended figure is 20 in every case, independent of the inputs.
        EXPECT_EQ(got.recommended_trailing_days, 20);
        EXPECT_EQ(got.sufficient, c.expected.sufficient);
        EXPECT_EQ(got.suggested_payments_end, c.expected.suggested_end);
        EXPECT_EQ(got.leading_gap_days, c.expected.leading_gap_days);
        // The count of orders before the payments start is passed through unchanged.
        EXPECT_EQ(got.orders_before_payments_start, c.before);
        EXPECT_EQ(got.suggested_payments_start, c.expected.suggested_start);
    }
}

// A last order too close to the end of the calendar leaves no suggested end, and nothing fails.
TEST(CoveragePayments, SuggestedEndBeyondTheCalendarIsAbsent) {
    // 32767 is the largest year std::chrono::year holds, so Dec 25 plus 20 days falls past it. The
    // start is still suggested, written with a leading plus as the expected text shows.
    const Opt last = at(32767, 12, 25);
    const zt::Coverage got = zt::payments_coverage(last, last, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(got.suggested_payments_end, std::nullopt);
    EXPECT_EQ(got.suggested_payments_start, "+32767-12-25");
    EXPECT_TRUE(got.sufficient);
}

}  // namespace
