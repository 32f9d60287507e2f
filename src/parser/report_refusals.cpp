/*
 * Builds the refusal sentences the report readers give for a file that was re-encoded or saved
 * again in another form, and the checks that recognise such files. Both encoding sentences end
 * with the same instruction to download the report again. reader_failure_text maps a CSV reader's
 * failure to one of them, and line_at turns a byte offset into the line those sentences name.
 * orders_header_refusal and is_resaved_transactions_header recognise a header written with the
 * wrong separator or without quotes.
 */
#include "parser/report_refusals.hpp"

#include <algorithm>

#include "common/columns.hpp"
#include "common/parse.hpp"
#include "common/text.hpp"
#include "parser/report_kind.hpp"

namespace zt {

namespace {

// Appended to both encoding refusals; its leading space separates it from the sentence before.
constexpr std::string_view kDownloadAgain =
    " Download the report again from Seller Central and use it as it is, without saving it in a "
    "spreadsheet program.";

}  // namespace

std::string not_utf8_text(std::string_view report, std::uint64_t line) {
    return "Line " + std::to_string(line) + " of the " + std::string(report) +
           " is not UTF-8 text: the file was saved in another encoding, as a spreadsheet program "
           "may do, so its letters cannot be read." +
           std::string(kDownloadAgain);
}

std::string damaged_utf16_text(std::string_view report, std::uint64_t line) {
    return "The " + std::string(report) + " is saved as UTF-16 text, but line " +
           std::to_string(line) + " of it is damaged, so its letters cannot be read." +
           std::string(kDownloadAgain);
}

std::string reader_failure_text(std::string error, const CsvRecord& record,
                                const ReportStream* stream, std::string_view report) {
    // Invalid UTF-8 is tested first, so it wins over a damaged UTF-16 line; a damaged_line of 0
    // counts as none, and any other error passes through unchanged.
    if (error == kCsvInvalidUtf8) return not_utf8_text(report, record.position.line);
    if (stream != nullptr && stream->damaged_line() != 0) {
        return damaged_utf16_text(report, stream->damaged_line());
    }
    return error;
}

std::uint64_t line_at(std::string_view bytes, std::size_t offset, std::uint64_t first_line) {
    std::uint64_t line = first_line;
    // An offset past the end counts every line break in `bytes`.
    const std::size_t end = std::min(offset, bytes.size());
    for (std::size_t i = 0; i < end; ++i) {
        // A CR counts only when no LF follows, so CR LF ends one line: "a\r\nb" with offset 3
        // gives first_line + 1, not + 2.
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

std::optional<std::string> orders_header_refusal(const HeaderIndex& index,
                                                 const CsvRecord& header) {
    auto missing =
        missing_columns_message(index, kOrdersRequiredColumns, "an Amazon", "orders report");
    // An empty optional means every required column was found, so nothing is refused.
    if (!missing) return missing;
    // Read at commas, the names of a comma-separated file come apart; none holds a comma.
    HeaderIndex at_commas;
    // Splits every header field at each comma and trims, unquotes and lower-cases each piece, so a
    // comma-separated line read as one field still yields its names; try_emplace ignores repeated
    // names.
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string_view rest = header[i];
        for (;;) {
            const std::size_t comma = rest.find(',');
            at_commas.try_emplace(to_lower(strip_quotes(trim(rest.substr(0, comma)))), 0);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    // If columns are still missing after the split, the file is not just comma-separated, so the
    // original missing-column sentence stands.
    if (missing_columns_message(at_commas, kOrdersRequiredColumns, "an Amazon", "orders report")) {
        return missing;
    }
    return std::string(
        "This orders report is comma-separated, but Amazon's All Orders report is "
        "tab-separated: the file was saved in another form, as a spreadsheet program may do. "
        "Download the All Orders report again from Seller Central and use it as it is, without "
        "saving it in a spreadsheet program.");
}

std::string resaved_transactions_text(std::uint64_t line) {
    return "This transaction report was saved again in another form, as a spreadsheet program "
           "may do: its header row, on line " +
           std::to_string(line) +
           ", is not written as Amazon writes it, with every name in double quotes." +
           std::string(kDownloadAgain);
}

bool is_resaved_transactions_header(std::string_view line) {
    line = trim(line);
    // Nearly every line fails here, before anything is lower-cased.
    if (!ascii_starts_with_lower(line, "date/time") &&
        !ascii_starts_with_lower(line, "\"date/time\"")) {
        return false;
    }
    const std::string lower = to_lower(line);
    std::string_view rest = lower;
    const bool quoted = rest.starts_with("\"date/time\"");
    if (quoted) {
        // 11 and 9 are the lengths of the quoted and the bare "date/time".
        rest.remove_prefix(11);
    } else if (rest.starts_with("date/time")) {
        rest.remove_prefix(9);
    } else {
        return false;
    }
    // A separator must follow the name: a quoted name followed by a comma is the form Amazon
    // writes and is rejected, while a bare name may be followed by either separator.
    if (rest.empty() || (rest[0] != ',' && rest[0] != '\t') || (quoted && rest[0] == ',')) {
        return false;
    }
    return contains(rest, "product sales");
}

}  // namespace zt
