/*
 * Reads the date and time texts of reports into a DateTime (a calendar date, the seconds since
 * midnight and a nanosecond fraction), formats dates back as text and does day and second
 * arithmetic on them. `parse_report_date` first tries the exact marketplace form on the raw text.
 * It then trims the text, strips quotes and tries RFC 3339, a day-month-year form with AM/PM, and
 * a few strftime-style patterns, keeping the first reading that succeeds. Every reader checks its
 * fields, then builds the date through `make_date`, which refuses days the calendar lacks. A leap
 * second 60 is stored as second 59 plus one whole second in the fraction.
 */
#include "common/date_time.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/parse.hpp"
#include "common/text.hpp"

namespace zt {

namespace {

using namespace std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;
// Added to the nanosecond fraction to mark second 60, which is then stored as second 59. The
// fraction then reaches one second or more, which no ordinary second's fraction does.
constexpr std::int64_t kLeapFraction = 1'000'000'000;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, optionally after one '+' (or one '-' when `allow_minus`), fitting in Int.
template <class Int>
[[gnu::always_inline]] inline std::optional<Int> parse_integer(std::string_view text,
                                                               bool allow_minus) {
    // A sign alone, or empty text, fails at the next check. A '-' fails as a non-digit unless
    // `allow_minus` is set.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '+') {
        ++i;
    } else if (allow_minus && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // The magnitude may reach one past Int's maximum when negative; leading zeros never overflow.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) +
                       (negative ? std::uint64_t{1} : std::uint64_t{0});
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit. For the 32-bit types used here, `value` stays far below 2^64
        // before it is multiplied by 10. For int32, "-2147483648" passes because the limit is
        // 2147483648.
        if (value > limit) return std::nullopt;
    }
    if (!negative) return static_cast<Int>(value);
    // Negated through int64, so the int32 minimum never needs a positive int32.
    return static_cast<Int>(-static_cast<std::int64_t>(value));
}

[[gnu::always_inline]] inline std::optional<year_month_day> make_date(std::int64_t y,
                                                                      std::int64_t m,
                                                                      std::int64_t d) {
    // Keeps the year inside what std::chrono::year can hold.
    if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max())) return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    // Days 1 to 28 exist in every month, so only later days need the month's length. By the
    // Gregorian rule 2000 is leap and 1900 is not.
    if (d > 28) {
        const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
        const std::int64_t last = m == 2                                    ? (leap ? 29 : 28)
                                  : (m == 4 || m == 6 || m == 9 || m == 11) ? 30
                                                                            : 31;
        if (d > last) return std::nullopt;
    }
    return year_month_day{year{static_cast<int>(y)}, month{static_cast<unsigned>(m)},
                          day{static_cast<unsigned>(d)}};
}

// Exactly `count` ASCII digits at text[pos].
bool fixed_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    // `out` is left untouched on failure.
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// Moves a local date and time by `offset_seconds` west, keeping a leap second's extra second.
DateTime to_utc(year_month_day date, std::int64_t local_seconds, std::int64_t offset_seconds,
                std::int64_t fraction) {
    // Example: 00:30 local (1800) at +05:30 (19800) gives total -18000. Division truncates toward
    // zero, so shift is 0 and rest is -18000. The fix-up below makes rest 68400 and shift -1,
    // which is 19:00 on the day before.
    const std::int64_t total = local_seconds - offset_seconds;
    std::int64_t shift = total / kSecondsPerDay;
    std::int64_t rest = total % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --shift;
    }
    // With no day change the date is kept as it is, and no round trip through sys_days is made.
    const year_month_day moved = shift == 0 ? date : year_month_day{sys_days{date} + days{shift}};
    return DateTime{moved, seconds{rest}, nanoseconds{fraction}};
}

std::optional<DateTime> parse_rfc3339(std::string_view t) {
    int y, mo, d, h, mi, s;
    // The date must be "YYYY-MM-DD". The size check comes before t[4] is read.
    if (!fixed_digits(t, 0, 4, y) || t.size() < 10 || t[4] != '-' || !fixed_digits(t, 5, 2, mo) ||
        t[7] != '-' || !fixed_digits(t, 8, 2, d)) {
        return std::nullopt;
    }
    // The separator may be 'T', 't' or a space, and hh:mm:ss must follow.
    if (t.size() < 19 || (t[10] != 'T' && t[10] != 't' && t[10] != ' ')) return std::nullopt;
    if (!fixed_digits(t, 11, 2, h) || t[13] != ':' || !fixed_digits(t, 14, 2, mi) || t[16] != ':' ||
        !fixed_digits(t, 17, 2, s)) {
        return std::nullopt;
    }
    // Second 60 is allowed for a leap second. Whether the day exists is checked later.
    if (h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::size_t pos = 19;
    std::int64_t fraction = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        const std::size_t digits_start = pos;
        // The first fraction digit is worth 100 ms, so ".5" gives 500000000. Digits past the ninth
        // are read but add nothing.
        std::int64_t scale = 100'000'000;
        while (pos < t.size() && is_digit(t[pos])) {
            if (scale > 0) {
                fraction += (t[pos] - '0') * scale;
                scale /= 10;
            }
            ++pos;
        }
        // A '.' must be followed by at least one digit.
        if (pos == digits_start) return std::nullopt;
    }
    // A zone ('Z' or an offset) is required.
    if (pos >= t.size()) return std::nullopt;
    std::int64_t offset = 0;
    if (t[pos] == 'Z' || t[pos] == 'z') {
        ++pos;
    } else {
        int sign;
        if (t[pos] == '+') {
            sign = 1;
            ++pos;
        } else if (t[pos] == '-') {
            sign = -1;
            ++pos;
        } else if (t.substr(pos, 3) == "\u2212") {
            sign = -1;
            pos += 3;
        } else {
            return std::nullopt;
        }
        int oh, om;
        // The offset must be "hh:mm". The check on pos + 2 guards the read of t[pos + 2].
        if (!fixed_digits(t, pos, 2, oh) || pos + 2 >= t.size() || t[pos + 2] != ':' ||
            !fixed_digits(t, pos + 3, 2, om)) {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        // Example: "-05:00" gives -18000. to_utc subtracts it, so 10:00-05:00 becomes 15:00 UTC.
        offset = sign * (oh * 3600 + om * 60);
        pos += 5;
    }
    // Any byte after the zone rejects the text.
    if (pos != t.size()) return std::nullopt;
    const auto date = make_date(y, mo, d);
    if (!date) return std::nullopt;
    const bool leap = s == 60;
    const std::int64_t local = h * 3600 + mi * 60 + (leap ? 59 : s);
    return to_utc(*date, local, offset, fraction + (leap ? kLeapFraction : 0));
}

// Whether `word` lower-cased is `lower`. No non-ASCII text lower-cases to an ASCII month name or
// meridiem, but the full mapping still decides for it, as it is rare.
bool lower_equals(std::string_view word, std::string_view lower) {
    // ASCII words are compared without allocating. Other words are fully lower-cased first.
    if (is_ascii(word)) return ascii_iequals(word, lower);
    return to_lower(word) == lower;
}

constexpr std::array<std::string_view, 12> kMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};

std::optional<unsigned> month_number(std::string_view word) {
    const auto& names = kMonthNames;
    // Non-ASCII words take the full lower-casing path and may match any short name or "sept".
    if (!is_ascii(word)) {
        const std::string lower = to_lower(word);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (lower == names[i]) return static_cast<unsigned>(i + 1);
        }
        if (lower == "sept") return 9u;
        return std::nullopt;
    }
    // In ASCII, only three letters (a short name) or four letters ("sept") can match.
    if (word.size() != 3 && word.size() != 4) return std::nullopt;
    const char lower[4] = {ascii_lower(word[0]), ascii_lower(word[1]), ascii_lower(word[2]),
                           word.size() == 4 ? ascii_lower(word[3]) : '\0'};
    const std::string_view key(lower, word.size());
    // The en-IN short name of September, as Amazon India writes it.
    if (word.size() == 4) return key == "sept" ? std::optional<unsigned>(9u) : std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (key == names[i]) return static_cast<unsigned>(i + 1);
    }
    return std::nullopt;
}

// Whether the character at `at` is White_Space; moves `at` past it either way.
inline bool space_at(std::string_view text, std::size_t& at) {
    // An ASCII byte is one step. Other bytes are decoded as one code point, and next_code_point
    // moves `at` past it.
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) [[likely]] {
        ++at;
        return is_ascii_space(static_cast<char>(b));
    }
    return is_whitespace(next_code_point(text, at));
}

// The next piece of `text` between runs of White_Space from `pos` on, moving `pos` to its end;
// empty when there is none.
std::string_view next_word(std::string_view text, std::size_t& pos) {
    // Skips leading White_Space first, then takes characters up to the next White_Space.
    while (pos < text.size()) {
        std::size_t after = pos;
        if (!space_at(text, after)) break;
        pos = after;
    }
    const std::size_t start = pos;
    while (pos < text.size()) {
        std::size_t after = pos;
        if (space_at(text, after)) break;
        pos = after;
    }
    return text.substr(start, pos - start);
}

std::optional<DateTime> parse_day_month_year(std::string_view t) {
    // A trailing "UTC" is dropped and the rest trimmed again. Every reading is taken as UTC.
    t = trim(t);
    if (t.size() >= 3 && t.ends_with("UTC")) t = trim(t.substr(0, t.size() - 3));
    // Five words are taken: day, month, year, time and meridiem. A text with fewer fails.
    std::array<std::string_view, 5> words;
    std::size_t pos = 0;
    // ASCII text is split on ASCII blanks only. Other text is split on any White_Space code point.
    if (is_ascii(t)) {
        for (std::string_view& word : words) {
            while (pos < t.size() && is_ascii_space(t[pos])) ++pos;
            const std::size_t start = pos;
            while (pos < t.size() && !is_ascii_space(t[pos])) ++pos;
            if (pos == start) return std::nullopt;
            word = t.substr(start, pos - start);
        }
    } else {
        for (std::string_view& word : words) {
            word = next_word(t, pos);
            if (word.empty()) return std::nullopt;
        }
    }
    // The day takes no minus sign, and the year may carry one.
    const auto d = parse_integer<std::uint32_t>(words[0], false);
    const auto mo = month_number(words[1]);
    const auto y = parse_integer<std::int32_t>(words[2], true);
    if (!d || !mo || !y) return std::nullopt;

    // The time is split at colons. Each kept part must be digits, so "2:" fails on its empty part.
    // Example: "2:05" gives {2, 5, 0}, with seconds defaulting to 0.
    std::array<std::uint32_t, 3> hms{0, 0, 0};
    std::size_t parts = 0;
    std::string_view rest = words[3];
    for (;;) {
        std::size_t colon = 0;
        while (colon < rest.size() && rest[colon] != ':') ++colon;
        if (colon == rest.size()) colon = std::string_view::npos;
        const std::string_view part = rest.substr(0, colon);
        if (parts < 3) {
            const auto value = parse_integer<std::uint32_t>(part, false);
            if (!value) return std::nullopt;
            hms[parts] = *value;
        }
        ++parts;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // Hour and minute are both required.
    if (parts < 2) return std::nullopt;

    // 64 bits, so that no hour wraps around into a valid one.
    std::uint64_t hour = hms[0];
    // Case-insensitive. "12 AM" becomes 0, "1 PM" becomes 13 and "12 PM" stays 12. Any other fifth
    // word leaves the hour as written.
    if (lower_equals(words[4], "am") && hour == 12) {
        hour = 0;
    } else if (lower_equals(words[4], "pm") && hour != 12) {
        hour += 12;
    }
    // Checked after the meridiem, so "13 PM" (25) fails.
    if (hour >= 24 || hms[1] >= 60 || hms[2] >= 60) return std::nullopt;
    const auto date = make_date(*y, *mo, *d);
    if (!date) return std::nullopt;
    const std::int64_t time = static_cast<std::int64_t>(hour) * 3600 + hms[1] * 60 + hms[2];
    return DateTime{*date, seconds{time}, nanoseconds{0}};
}

// Three bytes as one number, to compare month names in one step.
constexpr unsigned pack3(char a, char b, char c) {
    // Packs the bytes into the low 24 bits, so a month name is matched with one integer compare.
    return static_cast<unsigned>(static_cast<unsigned char>(a)) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(b)) << 8 |
           static_cast<unsigned char>(c);
}

// Built at compile time from kMonthNames, in the same order, so index + 1 is the month number.
constexpr std::array<unsigned, 12> kPackedMonthNames = [] {
    std::array<unsigned, 12> out{};
    for (std::size_t m = 0; m < out.size(); ++m) {
        out[m] = pack3(kMonthNames[m][0], kMonthNames[m][1], kMonthNames[m][2]);
    }
    return out;
}();

// The marketplace's own form, "1 Aug 2026 2:05:18 AM UTC", read straight through: a day of one
// or two digits, a three-letter month or "Sept", a four-digit year, h:mm:ss, "AM" or "PM" and
// "UTC", each after one blank. False for any other text and for a day or time that does not
// exist, which the general reading then decides; for the texts it reads it gives the same value.
bool read_marketplace_date(std::string_view t, DateTime& out) {
    // Gives -1 past the end or for a non-digit, so callers need no separate bounds check.
    const auto digit = [&](std::size_t at) {
        return at < t.size() && is_digit(t[at]) ? t[at] - '0' : -1;
    };
    const auto letter = [&](std::size_t at) {
        // OR with 0x20 lower-cases ASCII letters. No other byte becomes a-z, so those give '\0'
        // and match no month. There is no bounds check here; the length test below covers the
        // indexes used.
        const char c = static_cast<char>(t[at] | 0x20);
        return c >= 'a' && c <= 'z' ? c : '\0';
    };
    std::size_t i = 0;
    int day = digit(i++);
    if (day < 0) return false;
    if (const int next = digit(i); next >= 0) {
        day = day * 10 + next;
        ++i;
    }
    // " Mon 2026 h:mm:ss AM UTC" at least, "Sept" and a two-digit hour taking one more each.
    if (t.size() < i + 23 || t[i] != ' ') return false;
    const unsigned name = pack3(letter(i + 1), letter(i + 2), letter(i + 3));
    unsigned month = 0;
    // All twelve names are compared with no early exit. The names differ, so at most one matches.
    for (unsigned m = 0; m < kPackedMonthNames.size(); ++m) {
        if (name == kPackedMonthNames[m]) month = m + 1;
    }
    if (month == 0) return false;
    i += 4;
    // Only September takes a fourth letter, accepting "Sept" besides "Sep".
    if (month == 9 && letter(i) == 't') ++i;
    if (t[i] != ' ') return false;
    int year = 0;
    // The year is exactly four digits. The blank after them is checked next.
    for (std::size_t k = 1; k <= 4; ++k) {
        const int d = digit(i + k);
        if (d < 0) return false;
        year = year * 10 + d;
    }
    i += 5;
    if (i >= t.size() || t[i] != ' ') return false;
    // The hour has one or two digits. After it, `i` is at the ':' that must follow.
    int hour = digit(++i);
    if (hour < 0) return false;
    if (const int next = digit(++i); next >= 0) {
        hour = hour * 10 + next;
        ++i;
    }
    // What follows the hour must be exactly ":mm:ss AM UTC", 13 bytes, ending the text. Example:
    // "1 Aug 2026 2:05:18 AM UTC" gives day 1, month 8, year 2026, 02:05:18.
    const int m1 = digit(i + 1), m2 = digit(i + 2), s1 = digit(i + 4), s2 = digit(i + 5);
    if (t.size() != i + 13 || t[i] != ':' || m1 < 0 || m2 < 0 || t[i + 3] != ':' || s1 < 0 ||
        s2 < 0 || t[i + 6] != ' ' || t[i + 9] != ' ' || t[i + 10] != 'U' || t[i + 11] != 'T' ||
        t[i + 12] != 'C') {
        return false;
    }
    const char meridiem = letter(i + 7);
    if ((meridiem != 'a' && meridiem != 'p') || letter(i + 8) != 'm') return false;
    // Same meridiem rule as the general reading, so both give one value for the same text.
    if (meridiem == 'a' && hour == 12) {
        hour = 0;
    } else if (meridiem == 'p' && hour != 12) {
        hour += 12;
    }
    const int minute = m1 * 10 + m2;
    const int second = s1 * 10 + s2;
    // An impossible time returns false, and the general reading then decides.
    if (hour >= 24 || minute >= 60 || second >= 60) return false;
    const auto date = make_date(year, month, day);
    if (!date) return false;
    out = DateTime{*date, seconds{hour * 3600 + minute * 60 + second}, nanoseconds{0}};
    return true;
}

// strftime-style reading of %Y %m %d %H %M %S, literal bytes and ' ' (any whitespace run, also
// none); the whole text must be used.
class PatternReader {
public:
    explicit PatternReader(std::string_view text) : text_(text) {}

    bool run(std::string_view pattern) {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            // A '%' as the last byte of the pattern is matched as a literal byte.
            if (c == '%' && i + 1 < pattern.size()) {
                const char spec = pattern[++i];
                if (!number(spec)) return false;
            } else if (c == ' ') {
                // Matches any run of whitespace, including none.
                skip_whitespace();
            } else {
                if (text_.empty() || text_.front() != c) return false;
                text_.remove_prefix(1);
            }
        }
        // Text left over after the pattern fails the reading.
        return text_.empty();
    }

    // Fields the pattern lacks keep these values. With "%Y-%m-%d", for example, the time is
    // midnight.
    std::int64_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;

private:
    void skip_whitespace() {
        std::size_t pos = 0;
        while (pos < text_.size()) {
            std::size_t next = pos;
            // Decodes code points, so Unicode whitespace is skipped too.
            if (!is_whitespace(next_code_point(text_, next))) break;
            pos = next;
        }
        text_.remove_prefix(pos);
    }

    // Between 1 and `max_digits` digits; no overflow.
    bool digits(std::size_t max_digits, std::int64_t& out) {
        std::size_t n = 0;
        std::int64_t value = 0;
        while (n < max_digits && n < text_.size() && is_digit(text_[n])) {
            const int digit = text_[n] - '0';
            // Checked before multiplying, so the int64 never overflows.
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return false;
            value = value * 10 + digit;
            ++n;
        }
        if (n == 0) return false;
        text_.remove_prefix(n);
        out = value;
        return true;
    }

    bool number(char spec) {
        // Leading whitespace is skipped before every field.
        skip_whitespace();
        switch (spec) {
            case 'Y': {
                // A signed year may have any number of digits. An unsigned year takes at most
                // four.
                if (!text_.empty() && (text_.front() == '+' || text_.front() == '-')) {
                    const bool negative = text_.front() == '-';
                    text_.remove_prefix(1);
                    if (!digits(std::numeric_limits<std::size_t>::max(), year)) return false;
                    if (negative) year = -year;
                    return true;
                }
                return digits(4, year);
            }
            case 'm':
                return digits(2, month);
            case 'd':
                return digits(2, day);
            case 'H':
                return digits(2, hour);
            case 'M':
                return digits(2, minute);
            case 'S':
                return digits(2, second);
            default:
                return false;
        }
    }

    std::string_view text_;
};

std::optional<DateTime> parse_pattern(std::string_view t, std::string_view pattern) {
    PatternReader reader(t);
    if (!reader.run(pattern)) return std::nullopt;
    // Second 60 is taken as a leap second and stored as in parse_rfc3339.
    if (reader.hour > 23 || reader.minute > 59 || reader.second > 60) return std::nullopt;
    const auto date = make_date(reader.year, reader.month, reader.day);
    if (!date) return std::nullopt;
    const bool leap = reader.second == 60;
    const std::int64_t time = reader.hour * 3600 + reader.minute * 60 + (leap ? 59 : reader.second);
    return DateTime{*date, seconds{time}, nanoseconds{leap ? kLeapFraction : 0}};
}

std::string format_year(int y) {
    char buffer[16];
    // Years outside 0..9999 get a sign and at least four digits: -44 gives "-0044", and 12345
    // gives "+12345".
    if (y >= 0 && y <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04d", y);
    } else {
        std::snprintf(buffer, sizeof buffer, "%c%04d", y < 0 ? '-' : '+', y < 0 ? -y : y);
    }
    return buffer;
}

std::string two_digits(unsigned value) {
    // Meant for values 0..99, such as months and days.
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::optional<DateTime> parse_report_date(std::string_view text) {
    // Most dates of a transaction report: no trimming, no other form to try.
    if (DateTime v; read_marketplace_date(text, v)) return v;
    // Every form after the marketplace one sees the trimmed text with its quotes removed.
    const std::string_view t = strip_quotes(trim(text));
    if (t.empty()) return std::nullopt;
    if (auto v = parse_rfc3339(t)) return v;
    if (auto v = parse_day_month_year(t)) return v;
    // Tried before the date-only patterns, so a time present in the text is kept. The slash and
    // dash patterns are day-first, so "05/08/2026" is 5 August.
    if (auto v = parse_pattern(t, "%Y-%m-%d %H:%M:%S")) return v;
    for (const std::string_view pattern : {"%Y-%m-%d", "%d/%m/%Y", "%d-%m-%Y"}) {
        if (auto v = parse_pattern(t, pattern)) return v;
    }
    return std::nullopt;
}

std::string format_month(const DateTime& value) {
    return format_year(static_cast<int>(value.date.year())) + "-" +
           two_digits(static_cast<unsigned>(value.date.month()));
}

std::string format_date(const DateTime& value) {
    return format_month(value) + "-" + two_digits(static_cast<unsigned>(value.date.day()));
}

std::int64_t days_between(const DateTime& from, const DateTime& to) {
    // Counts calendar days and ignores the time of day. The result is negative when `to` is
    // earlier than `from`.
    return (sys_days{to.date} - sys_days{from.date}).count();
}

std::optional<DateTime> add_seconds(const DateTime& value, std::int64_t amount) {
    const std::int64_t day_number = sys_days{value.date}.time_since_epoch().count();
    // The amount is split into whole days and a remainder. The remainder is added to the time of
    // day and then normalized into 0..86399. Example: 23:00 (82800) plus 7200 gives rest 90000,
    // which becomes 3600 with shift 1, so 01:00 the next day.
    std::int64_t shift = amount / kSecondsPerDay;
    std::int64_t rest = value.time.count() + amount % kSecondsPerDay;
    if (rest >= kSecondsPerDay) {
        rest -= kSecondsPerDay;
        ++shift;
    } else if (rest < 0) {
        rest += kSecondsPerDay;
        --shift;
    }
    // The representable years span about 24 million days, far inside the 64-bit range.
    constexpr std::int64_t limit = 30'000'000;
    if (shift > limit || shift < -limit) return std::nullopt;
    const year_month_day date{sys_days{days{day_number + shift}}};
    // A date past std::chrono's year range fails. The fraction is carried over unchanged, so a
    // leap-second mark stays.
    if (!date.ok()) return std::nullopt;
    return DateTime{date, seconds{rest}, value.fraction};
}

}  // namespace zt
