#pragma once
// Two exports of one report joined into one file (a byte-order mark, perhaps a preamble, and the
// header row again in the middle), or a header row repeated mid-file: those rows are no orders
// or transactions, and the readers pass over them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.hpp"
#include "common/text.hpp"

namespace zt {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A report's header row, to tell it again further down the file.
class HeaderRow {
public:
    explicit HeaderRow(const CsvRecord& header);

    // Whether the record's first field, without a byte-order mark, is the header's first name
    // (trimmed, quotes stripped, any letter case). Cheap: nearly every row fails at its first
    // byte.
    bool starts(const CsvRecord& record) const {
        if (record.size() == 0 || first_.empty()) return false;
        const std::string_view field = record[0];
        if (field.size() < first_.size()) return false;
        const char c = field[0];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        if (lower != first_[0] && c != '"' && c != kByteOrderMark[0] && c != ' ' && c != '\t') {
            return false;
        }
        return starts_further(record);
    }
    // Whether every field reads as the header's name at its place (missing fields and the
    // header's missing names count as empty ones).
    bool same(const CsvRecord& record) const;

private:
    bool starts_further(const CsvRecord& record) const;

    std::vector<std::string> keys_;
    std::string first_;  // keys_[0]
};

// Whether the record's first field starts with a byte-order mark: the first line of another
// export.
inline bool starts_with_byte_order_mark(const CsvRecord& record) {
    return record.size() > 0 && !record[0].empty() && record[0][0] == kByteOrderMark[0] &&
           record[0].starts_with(kByteOrderMark);
}

// A line of a transaction report's preamble, as Amazon writes it or a spreadsheet pads it: at
// most one field that is not empty, or the byte-order mark that starts another export. Such
// lines right before a header row met again belong to the export that header starts.
inline bool is_preamble_line(const CsvRecord& record) {
    if (record.size() <= 1 || starts_with_byte_order_mark(record)) return true;
    // A row's second field, its settlement id, is there.
    if (!record[1].empty() && !is_ascii_space(record[1][0])) return false;
    if (!trim(record[1]).empty()) return false;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (!trim(record[i]).empty() && ++filled > 1) return false;
    }
    return true;
}

// The refusal of a file holding two reports with different columns; `report` is "orders
// report" or "transaction report", `line` where the second header stands.
std::string joined_reports_columns_differ_text(std::string_view report, std::uint64_t line);

}  // namespace zt
