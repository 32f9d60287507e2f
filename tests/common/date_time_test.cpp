/*
 * Checks parse_report_date against tables of input text and expected rendering, then the DateTime
 * helpers for formatting, adding seconds, counting days and ordering. show turns an optional
 * DateTime into one comparable string: the date, a zero-padded clock, and a nanosecond fraction
 * only when it is nonzero. An absent result, a date, a time and a fraction can therefore all be
 * checked with a single string equality. expect_dates runs each row under SCOPED_TRACE, so a
 * failing row reports its own input text.
 */
#include "common/date_time.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zt {
namespace {

using namespace std::chrono;

// "2024-08-01 10:15:30", with ".fraction" (nanoseconds) when there is one, or "none".
std::string show(const std::optional<DateTime>& value) {
    // Every table spells a rejected input as "none", and no date rendering can begin with that
    // word.
    if (!value) return "none";
    // time holds seconds since midnight; for example 36930 gives 36930/3600 = 10, 36930/60 % 60 =
    // 15 and 36930 % 60 = 30, so the clock reads 10:15:30.
    const auto s = value->time.count();
    char clock[32];
    std::snprintf(clock, sizeof clock, " %02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    // The clock text starts with its own space, so the date and the clock are joined directly.
    std::string out = format_date(*value) + clock;
    if (value->fraction.count() != 0) {
        char fraction[32];
        // %09lld pads to nine digits, so 5e8 ns prints as .500000000; a count of a full second,
        // 1e9, is wider than the pad and prints ten digits, as the leap-second row expects.
        std::snprintf(fraction, sizeof fraction, ".%09lld",
                      static_cast<long long>(value->fraction.count()));
        out += fraction;
    }
    return out;
}

struct DateRow {
    std::string text;
    std::string expected;
};

void expect_dates(const std::vector<DateRow>& rows) {
    for (const auto& row : rows) {
        // The trace attaches the input text to any failure inside this iteration, so a mismatch
        // names its row.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(show(parse_report_date(row.text)), row.expected);
    }
}

// An offset is subtracted to reach UTC, which can cross a day, month or year, e.g. 00:30 at +05:30
// becomes 19:00 on the previous day. A U+2212 minus is taken like '-'. Fraction digits past nine
// are dropped. Second 60 is kept as 59 plus one whole second of fraction. Surrounding spaces and
// quotes are stripped. A missing offset, a compact +0530, single-digit fields, or any field out of
// range gives none.
TEST(ParseReportDate, Rfc3339InUtc) {
    expect_dates({
        {"2024-08-01T10:15:30Z", "2024-08-01 10:15:30"},
        {"2024-08-01 10:15:30z", "2024-08-01 10:15:30"},
        {"2024-08-01t10:15:30+00:00", "2024-08-01 10:15:30"},
        {"2024-08-01T10:15:30-00:00", "2024-08-01 10:15:30"},
        {"2024-08-01T10:15:30.123456789123+00:00", "2024-08-01 10:15:30.123456789"},
        {"2024-08-01T10:15:30.5Z", "2024-08-01 10:15:30.500000000"},
        {"2024-08-01T00:30:00+05:30", "2024-07-31 19:00:00"},
        {"2024-01-01T00:30:00+05:30", "2023-12-31 19:00:00"},
        {"2024-12-31T20:00:00-05:00", "2025-01-01 01:00:00"},
        {"2024-08-01T10:15:30\u221205:30", "2024-08-01 15:45:30"},
        {"2024-08-01T10:15:30+23:59", "2024-07-31 10:16:30"},
        {"2024-02-29T00:00:00Z", "2024-02-29 00:00:00"},
        {"2024-06-30T23:59:60Z", "2024-06-30 23:59:59.1000000000"},
        {" \"2024-08-01T10:15:30Z\" ", "2024-08-01 10:15:30"},
        {"2024-08-01T10:15:30", "none"},
        {"2024-08-01 10:00:00 UTC", "none"},
        {"2023-02-29T00:00:00Z", "none"},
        {"2024-08-01T24:00:00Z", "none"},
        {"2024-08-01T23:60:00Z", "none"},
        {"2024-08-01T23:59:61Z", "none"},
        {"2024-08-01T10:15:30+24:00", "none"},
        {"2024-08-01T10:15:30+05:60", "none"},
        {"2024-08-01T10:15:30+0530", "none"},
        {"2024-08-01T10:15:30.Z", "none"},
        {"2024-08-01T10:15:30Zx", "none"},
        {"2024-08-01T1:15:30Z", "none"},
        {"2024-8-01T10:15:30Z", "none"},
        {"2024-08-01_10:15:30Z", "none"},
    });
}

// 12 AM maps to hour 0, 12 PM stays 12 and 0 PM becomes 12. An hour above 12 is accepted only
// without AM/PM. A trailing zone word is ignored whatever it says. Month names are three letters
// or "Sept", in any case, and full names are rejected. Leading '+' signs and an extra ":77" field
// are tolerated. Day and hour values too large for 32 bits are rejected rather than wrapped.
TEST(ParseReportDate, DayMonthNameYearTime) {
    expect_dates({
        {"1 Aug 2026 2:05:18 AM UTC", "2026-08-01 02:05:18"},
        {"1 aug 2026 12:30 AM", "2026-08-01 00:30:00"},
        {"1 Aug 2026 12:00:00 PM", "2026-08-01 12:00:00"},
        {"1 Aug 2026 0:30:00 PM", "2026-08-01 12:30:00"},
        {"1 Aug 2026 11:59:59 PM", "2026-08-01 23:59:59"},
        {"1 Aug 2026 14:30:00 XYZ", "2026-08-01 14:30:00"},
        {"1 Aug 2026 2:05:18 AM PDT", "2026-08-01 02:05:18"},
        {"01  AUG  2026\t2:05:18 am", "2026-08-01 02:05:18"},
        {"+1 Aug +2026 2:05:18:77 AM", "2026-08-01 02:05:18"},
        {"29 Feb 2024 1:00:00 AM", "2024-02-29 01:00:00"},
        {"31 Dec 2026 23:59:59 UTC UTC", "2026-12-31 23:59:59"},
        {"1 Aug 2026 2:05:18 AMUTC", "2026-08-01 02:05:18"},
        // Amazon India writes September as "Sept".
        {"1 Sept 2026 2:05:18 AM UTC", "2026-09-01 02:05:18"},
        {"30 SEPT 2026 10:00:00 PM UTC", "2026-09-30 22:00:00"},
        {"1 Sep 2026 2:05:18 AM UTC", "2026-09-01 02:05:18"},
        {"12 aug 2026 12:05:18 am UTC", "2026-08-12 00:05:18"},
        {"01 Sept 2026 09:05:07 pm UTC", "2026-09-01 21:05:07"},
        {"\"1 Aug 2026 2:05:18 AM UTC\" ", "2026-08-01 02:05:18"},
        {"1 Aug 2026 2:05:18 AM utc", "2026-08-01 02:05:18"},
        {"31 Feb 2026 1:00:00 AM UTC", "none"},
        {"1 Aug 2026 13:00:00 PM UTC", "none"},
        {"1 Augt 2026 2:05:18 AM UTC", "none"},
        {"1 Aug 2026 14:30:00 PM", "none"},
        {"1 Aug 2026 2:05:18 UTC", "none"},
        {"1 August 2026 2:05:18 AM", "none"},
        {"1 Septe 2026 2:05:18 AM", "none"},
        {"31 Sep 2026 1:00:00 AM", "none"},
        {"29 Feb 2023 1:00:00 AM", "none"},
        {"0 Aug 2026 1:00:00 AM", "none"},
        {"1 Aug 2026 2:05:18AM UTC", "none"},
        {"1 Aug 2026 24:00:00 XYZ", "none"},
        {"1 Aug 2026 12:60:00 AM", "none"},
        {"1 Aug 2026 12:00:60 AM", "none"},
        {"1 Aug 2026 2 AM", "none"},
        {"1 Aug 2026 2::05 AM", "none"},
        {"1 Aug 2026 2:05: AM", "none"},
        {"-1 Aug 2026 2:05 AM", "none"},
        {"1 Aug 2026 -2:05 AM", "none"},
        {"1 Aug 2026 +-2:05 AM", "none"},
        {"4294967296 Aug 2026 2:05 AM", "none"},
        // The hour must not wrap around: 4294967290 + 12 is 6 in 32 bits, 4294967284 + 12 is 0.
        {"1 Aug 2026 4294967290:00 PM", "none"},
        {"1 Aug 2026 4294967284:00:00 PM", "none"},
        {"UTC", "none"},
    });
}

// A date-time needs seconds, and the space before the time is optional. Slash and dash forms are
// read day first, so 08/31/2024 fails on month 31. A two-digit year is taken literally as year 24,
// and a five-digit year needs a leading '+'. Bare numbers, trailing junk, and blank or
// empty-quoted input give none.
TEST(ParseReportDate, DateTimeAndDatePatterns) {
    expect_dates({
        {"2024-08-01 09:05:00", "2024-08-01 09:05:00"},
        {"2024-08-01  9:5:0", "2024-08-01 09:05:00"},
        {"2024-08-0109:05:00", "2024-08-01 09:05:00"},
        {"2024-08-01 23:59:59", "2024-08-01 23:59:59"},
        {"2024-08-01 24:00:00", "none"},
        {"2024-08-01 09:05", "none"},
        {"2024-08-01", "2024-08-01 00:00:00"},
        {"01/08/2024", "2024-08-01 00:00:00"},
        {"1/8/2024", "2024-08-01 00:00:00"},
        {"01-08-2024", "2024-08-01 00:00:00"},
        {"2024-8-1", "2024-08-01 00:00:00"},
        {"2024- 8- 1", "2024-08-01 00:00:00"},
        {"\"2024-08-01\"", "2024-08-01 00:00:00"},
        {"29/02/2024", "2024-02-29 00:00:00"},
        {"1/8/24", "0024-08-01 00:00:00"},
        {"+12024-08-01", "+12024-08-01 00:00:00"},
        {"08/31/2024", "none"},
        {"29/02/2023", "none"},
        {"12024-08-01", "none"},
        {"2024-08-01x", "none"},
        {"2024/08/01", "none"},
        {"45505", "none"},
        {"45505.5", "none"},
        {"", "none"},
        {"\"\"", "none"},
        {"  ", "none"},
    });
}

// 1'728'000 seconds is 20 days, so 31 Aug 23:59 lands on 20 Sep 23:59. Subtracting 86'400 * 31 + 1
// goes back 31 days and one second. Results past year 32767, or a step of int64 max, give nullopt.
// days_between counts signed calendar days and ignores the time of day.
TEST(DateTimeHelpers, FormatsDayCountsAndSecondsAdded) {
    const DateTime last{2026y / August / 31d, hours{23} + minutes{59}, {}};
    EXPECT_EQ(format_date(last), "2026-08-31");
    EXPECT_EQ(format_month(last), "2026-08");
    // Years are zero-padded to four digits, and a negative year keeps its sign in front of the
    // padding.
    EXPECT_EQ(format_month(DateTime{year{5} / 1 / 2, {}, {}}), "0005-01");
    EXPECT_EQ(format_date(DateTime{year{-1} / 12 / 31, {}, {}}), "-0001-12-31");

    const auto end = add_seconds(last, 1'728'000);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(show(end), "2026-09-20 23:59:00");
    EXPECT_EQ(show(add_seconds(last, -86'400 * 31 - 1)), "2026-07-31 23:58:59");
    EXPECT_EQ(show(add_seconds(last, 61)), "2026-09-01 00:00:01");
    EXPECT_EQ(add_seconds(DateTime{year{32767} / 12 / 20, {}, {}}, 1'728'000), std::nullopt);
    EXPECT_EQ(add_seconds(last, std::numeric_limits<std::int64_t>::max()), std::nullopt);

    const DateTime first{2026y / August / 1d, hours{9}, {}};
    EXPECT_EQ(days_between(first, last), 30);
    EXPECT_EQ(days_between(last, first), -30);
    EXPECT_EQ(days_between(first, DateTime{2026y / August / 1d, hours{23}, {}}), 0);
}

// Comparison goes by date, then time, then fraction, so one nanosecond orders a before b, and a
// later date beats any time on an earlier one.
TEST(DateTimeHelpers, OrderByDateThenTimeThenFraction) {
    const DateTime a{2026y / August / 1d, seconds{10}, nanoseconds{5}};
    const DateTime b{2026y / August / 1d, seconds{10}, nanoseconds{6}};
    const DateTime c{2026y / August / 1d, seconds{11}, nanoseconds{0}};
    const DateTime d{2026y / August / 2d, seconds{0}, nanoseconds{0}};
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // The extra parentheses keep the commas inside the braces from splitting the macro arguments.
    EXPECT_EQ(a, (DateTime{2026y / August / 1d, seconds{10}, nanoseconds{5}}));
}

}  // namespace
}  // namespace zt
