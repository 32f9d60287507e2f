#pragma once
// Refusals of report files that a spreadsheet program or another tool saved again in a form of
// its own: they say what happened to the file and what to do, where the readers' own checks would
// name a symptom (a decoder's words, a column "missing" that is there).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/csv.hpp"
#include "common/header.hpp"
#include "common/report_text.hpp"

namespace zt {

// The refusal of a report (`report`: "orders report", "transaction report") whose line `line`
// is not UTF-8 text.
std::string not_utf8_text(std::string_view report, std::uint64_t line);

// The refusal of a report saved as UTF-16 text that stops being well-formed UTF-16 at `line`.
std::string damaged_utf16_text(std::string_view report, std::uint64_t line);

// A failure of the CSV reader in the readers' words: a record that is not UTF-8 (`record` is
// the one the reader failed on) becomes not_utf8_text, a UTF-16 file that breaks off becomes
// damaged_utf16_text; every other text stays as it is.
std::string reader_failure_text(std::string error, const CsvRecord& record,
                                const ReportStream* stream, std::string_view report);

// The same for a failure where no record was read: the line is the one at `offset` of `bytes`
// (1-based, lines ending at LF, CR or CR LF), counted from `first_line`.
std::uint64_t line_at(std::string_view bytes, std::size_t offset, std::uint64_t first_line = 1);

// The orders report's refusal for a header that lacks required columns: that the file is
// comma-separated when the header read at commas holds them all, else the missing-column
// sentence. None when nothing is missing.
std::optional<std::string> orders_header_refusal(const HeaderIndex& index, const CsvRecord& header);

// The transaction report's refusal when no line is its header row as Amazon writes it: that
// the file was saved again, when line `line` is that header row written another way (without
// the quotes, or with tabs).
std::string resaved_transactions_text(std::uint64_t line);

// Whether a line of a transaction report is its header row written as a spreadsheet saves it:
// "date/time" first without its quotes, or followed by a tab, and "product sales" among the
// names (any letter case). The header row as Amazon writes it is not.
bool is_resaved_transactions_header(std::string_view line);

}  // namespace zt
