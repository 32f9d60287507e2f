#include "parser/unreadable_cells.hpp"

#include <chrono>

#include "common/parse.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"

namespace zt {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A text cut to at most `bytes` bytes without splitting a character, "…" added when cut.
std::string example_text(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

// The start of a numeric date: one or two digits, '/' or '-', one or two digits, the same mark.
struct NumericStart {
    unsigned first = 0;
    unsigned second = 0;
    std::size_t end = 0;  // just past the second mark
};

bool read_number(std::string_view t, std::size_t& pos, std::size_t max_digits, unsigned& out) {
    const std::size_t start = pos;
    out = 0;
    while (pos < t.size() && pos - start < max_digits && is_digit(t[pos])) {
        out = out * 10 + static_cast<unsigned>(t[pos] - '0');
        ++pos;
    }
    return pos > start;
}

std::optional<NumericStart> read_numeric_start(std::string_view t) {
    if (!detail::may_be_numeric_date(t)) return std::nullopt;
    NumericStart start;
    std::size_t pos = 0;
    read_number(t, pos, 2, start.first);
    const char mark = t[pos++];
    if (!read_number(t, pos, 2, start.second)) return std::nullopt;
    if (pos >= t.size() || t[pos] != mark) return std::nullopt;
    start.end = pos + 1;
    return start;
}

bool ambiguous(const NumericStart& start) {
    return start.first >= 1 && start.first <= 12 && start.second >= 1 && start.second <= 12 &&
           start.first != start.second;
}

// "dd-mm-yyyy HH:MM[:SS]" or the same with '/', day first, as written.
std::optional<DateTime> read_day_first_date_time(std::string_view t, const NumericStart& start) {
    std::size_t pos = start.end;
    const std::size_t year_start = pos;
    unsigned year = 0;
    if (!read_number(t, pos, 4, year) || pos - year_start != 4) return std::nullopt;
    const std::size_t blanks = pos;
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    if (pos == blanks) return std::nullopt;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    if (!read_number(t, pos, 2, hour) || pos >= t.size() || t[pos++] != ':') return std::nullopt;
    const std::size_t minute_start = pos;
    if (!read_number(t, pos, 2, minute) || pos - minute_start != 2) return std::nullopt;
    if (pos < t.size()) {
        if (t[pos++] != ':') return std::nullopt;
        const std::size_t second_start = pos;
        if (!read_number(t, pos, 2, second) || pos - second_start != 2) return std::nullopt;
    }
    if (pos != t.size() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{start.second},
                                           std::chrono::day{start.first}};
    if (!date.ok()) return std::nullopt;
    return DateTime{date, std::chrono::seconds{hour * 3600 + minute * 60 + second}, {}};
}

}  // namespace

void UnreadableTally::note(std::size_t slot, std::string_view text, std::uint64_t line) {
    note_many(slot, 1, text, line);
}

void UnreadableTally::note_many(std::size_t slot, std::uint64_t cells, std::string_view text,
                                std::uint64_t line) {
    if (cells == 0) return;
    Slot& s = slots_[slot];
    if (s.cells == 0 || line < s.first_line) {
        s.first_line = line;
        s.first_text = example_text(text, kUnreadableExampleBytes);
    }
    s.cells = saturating_add(s.cells, cells);
}

std::vector<UnreadableValue> UnreadableTally::entries(
    std::string_view report, std::span<const UnreadableColumn> table) const {
    std::vector<UnreadableValue> out;
    for (std::size_t i = 0; i < slots_.size() && i < table.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.cells == 0) continue;
        out.push_back(UnreadableValue{std::string(report), std::string(table[i].column), s.cells,
                                      s.first_line, s.first_text,
                                      std::string(table[i].consequence)});
    }
    return out;
}

DateCell detail::read_date_cell_further(std::string_view text, DateCell cell) {
    const std::string_view t = strip_quotes(trim(text));
    if (cell.at) {
        const auto start = read_numeric_start(t);
        cell.ambiguous = start && ambiguous(*start);
        return cell;
    }
    if (t.empty()) return cell;
    if (const auto start = read_numeric_start(t)) {
        if (start->first >= 1 && start->first <= 12 && start->second > 12 && start->second <= 31) {
            cell.month_first = true;
            cell.unreadable = true;
            return cell;
        }
        if (auto at = read_day_first_date_time(t, *start)) {
            cell.at = at;
            cell.ambiguous = ambiguous(*start);
            return cell;
        }
    }
    cell.unreadable = true;
    return cell;
}

bool is_month_first_date_further(std::string_view text) {
    const auto start = read_numeric_start(strip_quotes(trim(text)));
    return start && start->first >= 1 && start->first <= 12 && start->second > 12 &&
           start->second <= 31;
}

bool is_shortened_number(std::string_view sku) {
    if (!may_be_shortened_number(sku)) return false;
    std::size_t pos = 1;
    if (sku[pos] == '.') {
        ++pos;
        const std::size_t digits = pos;
        while (pos < sku.size() && is_digit(sku[pos])) ++pos;
        if (pos == digits) return false;
    }
    if (pos >= sku.size() || (sku[pos] != 'E' && sku[pos] != 'e')) return false;
    ++pos;
    if (pos < sku.size() && (sku[pos] == '+' || sku[pos] == '-')) ++pos;
    const std::size_t digits = pos;
    while (pos < sku.size() && is_digit(sku[pos])) ++pos;
    return pos > digits && pos == sku.size();
}

bool quantity_unreadable(std::string_view text, std::int64_t value) {
    return value == 0 && !text.empty() && !is_zero_whole_number(text);
}

}  // namespace zt
