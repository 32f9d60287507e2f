#pragma once
// Cells of the Amazon reports that hold text and yet read as nothing (an amount, a date or a
// quantity that does not parse, a SKU that a spreadsheet shortened to a rounded number), counted
// per column so that the format check can name them. The checks here run only once a cell has
// read as the neutral value, or, for dates and SKUs, behind a test of a byte or two, so that
// well-formed cells cost nothing more.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.hpp"
#include "common/report.hpp"
#include "common/text.hpp"

namespace zt {

// One column a reader checks, and what the figures lose when its cells cannot be read.
struct UnreadableColumn {
    std::string_view column;  // normalised header name
    std::string_view consequence;
};

// How many cells of each of a reader's columns could not be read, and the first of them.
class UnreadableTally {
public:
    explicit UnreadableTally(std::size_t columns) : slots_(columns) {}

    // The cell `text` at `line` of the column at `slot` of the reader's table.
    void note(std::size_t slot, std::string_view text, std::uint64_t line);
    // `cells` more cells of that column, the first of which is `text` at `line`.
    void note_many(std::size_t slot, std::uint64_t cells, std::string_view text,
                   std::uint64_t line);

    // One entry per column with a cell, in table order.
    std::vector<UnreadableValue> entries(std::string_view report,
                                         std::span<const UnreadableColumn> table) const;

private:
    struct Slot {
        std::uint64_t cells = 0;
        std::uint64_t first_line = 0;
        std::string first_text;
    };
    std::vector<Slot> slots_;
};

// The longest example text the format check keeps of a cell; a longer one is cut at a character
// boundary and ends in "…".
inline constexpr std::size_t kUnreadableExampleBytes = 80;

// What a date cell reads as, beyond `parse_report_date`.
struct DateCell {
    std::optional<DateTime> at;
    // Not empty and in no form the reader knows: undated.
    bool unreadable = false;
    // Read day first from a numeric date whose day and month could be either way round
    // ("03/11/2026"): wrong if the column writes its dates month first.
    bool ambiguous = false;
    // A numeric date whose second number can only be a day ("3/25/2026"): the column writes its
    // dates month first. Such a cell is unreadable too.
    bool month_first = false;
};

namespace detail {
// Whether a text may start with a number and '/' or '-': the only dates that can be ambiguous
// or month first.
inline bool may_be_numeric_date(std::string_view t) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto mark = [](char c) { return c == '/' || c == '-'; };
    return t.size() >= 3 && digit(t[0]) && (mark(t[1]) || (digit(t[1]) && mark(t[2])));
}
// `read_date_cell` past its first test.
DateCell read_date_cell_further(std::string_view text, DateCell cell);
}  // namespace detail

// `parse_report_date`, and when it finds no date in a non-empty text, the forms a spreadsheet
// writes for an Indian locale: "11-03-2026 17:15" and "11/03/2026 17:15" (day first, four-digit
// year, minutes and optional seconds), read as written. Never reads a date month first. A date
// that is not numeric day first costs no more than `parse_report_date`.
inline DateCell read_date_cell(std::string_view text) {
    DateCell cell;
    cell.at = parse_report_date(text);
    const std::string_view t = trim(text);
    if (cell.at && !detail::may_be_numeric_date(t) && !t.starts_with('"')) return cell;
    return detail::read_date_cell_further(text, cell);
}

// Whether a date cell is written month first, its second number a day above 12 ("3/25/2026").
// Cheap for any text that does not start with a number and '/' or '-'.
bool is_month_first_date_further(std::string_view text);
inline bool is_month_first_date(std::string_view text) {
    const std::string_view t = trim(text);
    if (!detail::may_be_numeric_date(t) && !t.starts_with('"')) return false;
    return is_month_first_date_further(t);
}

// Whether a SKU is a number a spreadsheet wrote in its shortened form ("8.90123E+12"): a digit,
// optionally a point and digits, then "E" or "e", an optional sign and digits.
bool is_shortened_number(std::string_view sku);

// The cheap first test of `is_shortened_number`: false for nearly every real SKU.
inline bool may_be_shortened_number(std::string_view sku) {
    return sku.size() >= 3 && sku[0] >= '0' && sku[0] <= '9' &&
           (sku[1] == '.' || sku[1] == 'E' || sku[1] == 'e');
}

// Whether a quantity cell that read as 0 held text that is no zero ("1.0", "two").
bool quantity_unreadable(std::string_view text, std::int64_t value);

}  // namespace zt
