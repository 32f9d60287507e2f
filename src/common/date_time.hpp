#pragma once
// Zone-less date-times as the report files write them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

// A calendar date and a time of day without zone. A time read with an offset has been moved to
// UTC. Orders by date, then time, then fraction.
struct DateTime {
    std::chrono::year_month_day date;
    std::chrono::seconds time{0};          // since midnight, below 24 h
    std::chrono::nanoseconds fraction{0};  // below 1 s, except during a leap second (23:59:60.5
                                           // is 23:59:59 with a fraction of 1.5 s)

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Reads a date or date-time cell; none when the text is in no accepted form (never fails). After
// trimming White_Space and every '"' at either end, the forms tried in order are:
//   1. RFC 3339, "2024-08-01T10:15:30.5+05:30" ('T', 't' or a blank between date and time; zone
//      "Z", "z" or ±hh:mm with '+', '-' or U+2212); the answer is in UTC;
//   2. "1 Aug 2026 2:05:18 AM UTC": day, three-letter month ("Sept" too), year, h:m[:s] and a
//      fifth word ("AM"/"PM" adjust the hour, anything else leaves it); an ending "UTC" is
//      dropped, words after the fifth are ignored and no offset is applied;
//   3. "2024-08-01 09:05:00";
//   4. "2024-08-01", "01/08/2024" and "01-08-2024" (day first), at midnight.
std::optional<DateTime> parse_report_date(std::string_view text);

// "%Y-%m-%d" and "%Y-%m": the year has four digits, with a sign outside 0..9999.
std::string format_date(const DateTime& value);
std::string format_month(const DateTime& value);

// Calendar days from `from`'s date to `to`'s date; the times play no part.
std::int64_t days_between(const DateTime& from, const DateTime& to);

// The date-time `seconds` later (earlier when negative); none when the result leaves the years
// -32767..32767.
std::optional<DateTime> add_seconds(const DateTime& value, std::int64_t seconds);

}  // namespace zt
