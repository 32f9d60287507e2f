/*
 * Recognises which Amazon report a file holds and finds where a transaction report's header row
 * starts. read_recognition_head reads at most the first 60 lines, capped near 64 MiB.
 * detect_amazon_report_kind lower-cases that region, tests the first line for orders and ads
 * columns, then scans each line for transaction and Transaction View headers. wrong_box_message
 * turns a kind that does not belong to the slot into that slot's refusal. The header search comes
 * in three forms: over bytes in memory, streamed from a FILE with UTF-8 checks of the lines it
 * passes, and over a whole file read at once; all split lines at LF, CR or CR LF.
 */
#include "parser/report_kind.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/csv.hpp"
#include "common/report_file.hpp"
#include "common/report_text.hpp"
#include "common/text.hpp"
#include "parser/report_refusals.hpp"

namespace zt {

namespace {

// Skipped before lines are split, yet the offsets returned still count its three bytes from the
// start of the file.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Lower-case because it is matched against lower-cased text; the quotes and the comma are part of
// the match.
constexpr std::string_view kDateTimeHeaderStart = "\"date/time\",";
constexpr std::size_t kRecognitionLines = 60;
// A report's first 60 lines are a few kilobytes; a file without line ends is not read whole just
// to be recognised.
constexpr std::size_t kRecognitionHeadLimit = 64u << 20;

std::string_view drop_bom(std::string_view text) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    return text;
}

// Next line of `rest` (ending at LF, CR or CR LF, as the CSV reader's records do); advances
// `rest` past it.
std::string_view next_line(std::string_view& rest) {
    const std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        const std::string_view line = rest;
        rest = {};
        return line;
    }
    const std::string_view line = rest.substr(0, end);
    // Example: rest "a\r\nb" gives "a" and leaves "b"; rest "a\r" gives "a" and leaves rest empty,
    // because a lone CR at the end counts as a one-byte ending.
    const std::size_t ending =
        rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
    rest.remove_prefix(end + ending);
    return line;
}

// Expects a line already trimmed and lower-cased; a line that holds this text only further in does
// not count.
bool is_transactions_header_line(std::string_view trimmed_lower) {
    return trimmed_lower.starts_with(kDateTimeHeaderStart);
}

// Appends `bytes` to `out` with every ill-formed UTF-8 sequence replaced by one U+FFFD (per
// maximal ill-formed subpart).
void append_lossy_utf8(std::string_view bytes, std::string& out) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
        out.append(bytes.substr(start, pos - start));
        // The input ended on an ASCII run, so next_code_point is not asked to read past the end.
        if (pos == bytes.size()) break;
        const std::size_t at = pos;
        const char32_t c = next_code_point(bytes, pos);
        // A real U+FFFD in the input decodes to the same value, so the byte comparison keeps it
        // from being taken as ill-formed; either way the same three bytes are written.
        if (c == U'\uFFFD' && bytes.substr(at, 3) != "\xEF\xBF\xBD") {
            out.append("\xEF\xBF\xBD");
        } else {
            out.append(bytes.substr(at, pos - at));
        }
    }
}

}  // namespace

Result<std::string> read_recognition_head(const std::string& path, std::string_view report) {
    auto opened = open_report_text(path);
    if (!opened.ok()) return fail("Could not open that file: " + opened.error());
    const ReportStream& stream = *opened;
    std::FILE* const file = stream.get();
    std::string bytes;
    std::size_t lines = 0;
    char buffer[1 << 16];
    // Carries across reads whether the last byte was a CR, so a CR LF split between two chunks
    // still counts as one line end.
    bool after_cr = false;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        for (std::size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            // A CR alone ends its line as an LF does; a CR LF ends it at the LF.
            if (after_cr && c != '\n' && ++lines == kRecognitionLines) {
                // The 60th line ended at the CR before c, so only buffer[0, i) is kept, which
                // includes the CR when it lies in this chunk.
                bytes.append(buffer, i);
                return bytes;
            }
            after_cr = c == '\r';
            if (c == '\n' && ++lines == kRecognitionLines) {
                // Kept through the LF, so the head ends on a whole line.
                bytes.append(buffer, i + 1);
                return bytes;
            }
        }
        bytes.append(buffer, got);
        // The cap is checked once per chunk, so the head can run up to one 64 KiB chunk past 64
        // MiB.
        if (bytes.size() >= kRecognitionHeadLimit) return bytes;
        // A short read means end of file or an error, and ferror tells the two apart.
        if (got < sizeof buffer) {
            if (std::ferror(file)) {
                const int error = errno != 0 ? errno : EIO;
                // A stream that reports a damaged UTF-16 line gets that refusal, naming the line,
                // instead of the system error.
                if (stream.damaged_line() != 0) {
                    return fail(damaged_utf16_text(report, stream.damaged_line()));
                }
                return fail("Could not read that file: " + system_error_text(error));
            }
            // The file ended before 60 lines, so the whole file is the head, possibly empty.
            return bytes;
        }
    }
}

Result<std::string> read_report_file(const std::string& path) {
    auto bytes = read_report_text(path, "Could not open that file: ", "Could not read that file: ");
    if (!bytes.ok()) return bytes;
    if (is_valid_utf8(*bytes)) return bytes;
    std::string text;
    // Each replacement writes three bytes, which can be more than the bytes it replaces, so this
    // reserve is only a starting size.
    text.reserve(bytes->size() + 16);
    append_lossy_utf8(*bytes, text);
    return text;
}

AmazonReportKind detect_amazon_report_kind(std::string_view text) {
    text = drop_bom(text);
    // Only the first 60 lines are ever looked at, so only they are lower-cased.
    std::string_view rest = text;
    // Walks at most 60 lines to find where the region ends; the cap then keeps a file with no line
    // ends from being lower-cased whole.
    for (std::size_t n = 0; n < kRecognitionLines && !rest.empty(); ++n) next_line(rest);
    const std::size_t region_end = std::min(text.size() - rest.size(), kRecognitionHeadLimit);
    std::string lower = to_lower(text.substr(0, region_end));
    std::string_view lines = lower;

    // Orders and ads reports are known by their first line only; orders is tested first, so a
    // first line matching both counts as orders.
    std::string_view first = next_line(lines);
    if (first.find("amazon-order-id") != std::string_view::npos &&
        first.find("purchase-date") != std::string_view::npos) {
        return AmazonReportKind::Orders;
    }
    if (first.find("advertiser account id") != std::string_view::npos ||
        (first.find("campaign name") != std::string_view::npos &&
         first.find("impressions") != std::string_view::npos)) {
        return AmazonReportKind::AdsCampaign;
    }
    // Restarts at the first line, because a transaction header may be the first line or stand
    // below up to 59 preamble lines.
    lines = lower;
    for (std::size_t n = 0; n < kRecognitionLines; ++n) {
        // An empty text still has its one empty line tested; past the last line the loop stops
        // instead of testing empty lines.
        if (lines.empty() && n > 0) break;
        std::string_view line = trim(next_line(lines));
        // The first line matching either test decides, so a Transaction View header above a
        // transaction header wins.
        if (is_transactions_header_line(line) &&
            line.find("product sales") != std::string_view::npos) {
            return AmazonReportKind::Transactions;
        }
        if (line.find("transaction status") != std::string_view::npos &&
            line.find("total product charges") != std::string_view::npos) {
            return AmazonReportKind::TransactionView;
        }
    }
    return AmazonReportKind::Unknown;
}

// Returns empty text when the kind belongs to the slot; Unknown falls through each switch to the
// slot's general sentence.
std::string wrong_box_message(UploadSlot slot, AmazonReportKind kind) {
    if (slot == UploadSlot::Orders) {
        switch (kind) {
            case AmazonReportKind::Orders:
                return {};
            case AmazonReportKind::Transactions:
                return "This is your Transaction report. It goes in the Transaction report box "
                       "below, not here.";
            case AmazonReportKind::TransactionView:
                return "This is the download from Amazon's Transaction View page, not the orders "
                       "report. For this box, use the button below to get the All Orders report "
                       "for the dates shown.";
            case AmazonReportKind::AdsCampaign:
                return "This is an Amazon Ads campaign report. Zentally doesn't need it: your ad "
                       "spend is already in the Transaction report. For this box, use the button "
                       "below to get the All Orders report.";
            case AmazonReportKind::Unknown:
                break;
        }
        return "This isn't Amazon's All Orders report. Use the button below to open it in Seller "
               "Central: choose All Orders, Order Date, and the dates shown.";
    }
    switch (kind) {
        case AmazonReportKind::Transactions:
            return {};
        case AmazonReportKind::Orders:
            return "This is your Orders report. It goes in the Orders report box above, not here.";
        case AmazonReportKind::TransactionView:
            return "This is the download from Amazon's Transaction View page. It leaves out the "
                   "tax and product (SKU) details Zentally needs. Get the Transaction report from "
                   "Reports Repository instead: use the button below, choose Transaction and "
                   "Custom Date Range, and type the dates shown.";
        case AmazonReportKind::AdsCampaign:
            return "This is an Amazon Ads campaign report. Zentally doesn't need it: your ad spend "
                   "is already inside the Transaction report. Use the button below to get that "
                   "report instead.";
        case AmazonReportKind::Unknown:
            break;
    }
    return "This isn't Amazon's Transaction report. Use the button below to open Reports "
           "Repository: choose Transaction, Custom Date Range, and the dates shown.";
}

std::optional<TransactionsHeader> transactions_header_at(std::string_view bytes) {
    const std::string_view text = drop_bom(bytes);
    std::string_view rest = text;
    std::uint64_t line_number = 1;
    while (!rest.empty()) {
        const char* start = rest.data();
        const std::string_view line = next_line(rest);
        if (ascii_starts_with_lower(trim(line), kDateTimeHeaderStart)) {
            return TransactionsHeader{static_cast<std::uint64_t>(start - bytes.data()),
                                      line_number};
        }
        ++line_number;
    }
    return std::nullopt;
}

std::optional<std::size_t> transactions_header_offset(std::string_view bytes) {
    const auto header = transactions_header_at(bytes);
    if (!header) return std::nullopt;
    return static_cast<std::size_t>(header->offset);
}

std::optional<std::uint64_t> resaved_transactions_header_at(std::string_view bytes) {
    std::string_view rest = drop_bom(bytes);
    std::uint64_t line_number = 1;
    while (!rest.empty()) {
        if (is_resaved_transactions_header(next_line(rest))) return line_number;
        ++line_number;
    }
    return std::nullopt;
}

// Holds only the line being read and the rest of the last chunk, never the whole file. When
// resaved_line is non-null it receives the first line before the header that
// is_resaved_transactions_header accepts, or 0 for none, since lines count from 1.
Result<std::optional<TransactionsHeader>> find_transactions_header(std::FILE* file,
                                                                   std::uint64_t* resaved_line) {
    constexpr std::size_t kChunk = 1 << 16;
    std::string held;             // from the start of the line being read on
    std::uint64_t held_at = 0;    // file offset of held[0]
    std::uint64_t held_line = 1;  // line of held[0]
    std::size_t line_start = 0;
    std::size_t searched = 0;       // held[line_start, searched) holds no line end
    std::uint64_t line_number = 1;  // of the line at held[line_start]
    // Delays the BOM test until three bytes or end of file are in hand.
    bool at_start = true;
    bool eof = false;
    const auto is_header = [&](std::string_view line) {
        if (ascii_starts_with_lower(trim(line), kDateTimeHeaderStart)) return true;
        if (resaved_line != nullptr && *resaved_line == 0 && is_resaved_transactions_header(line)) {
            *resaved_line = line_number;
        }
        return false;
    };
    // The bytes of held[0, end) must be UTF-8: the refusal names the line where they are not.
    const auto check_utf8 = [&](std::string_view bytes) -> Result<void> {
        const std::size_t bad = invalid_utf8_at(bytes);
        if (bad == std::string_view::npos) return {};
        // Counts from held_line, because held no longer starts at the file's first line once
        // earlier lines are let go.
        return fail(not_utf8_text("transaction report", line_at(held, bad, held_line)));
    };
    const auto found = [&](std::string_view bytes) -> Result<std::optional<TransactionsHeader>> {
        // Only the bytes before the header line are checked here; the header and everything after
        // it are left to the CSV reader.
        if (auto valid = check_utf8(bytes.substr(0, line_start)); !valid.ok()) {
            return std::move(valid).take_error();
        }
        return std::optional<TransactionsHeader>(
            TransactionsHeader{held_at + line_start, line_number});
    };
    if (resaved_line != nullptr) *resaved_line = 0;
    for (;;) {
        const std::size_t old_size = held.size();
        held.resize(old_size + kChunk);
        // Cleared so that the error reported belongs to this read; EIO is used when the read left
        // errno at 0.
        errno = 0;
        const std::size_t got = std::fread(held.data() + old_size, 1, kChunk, file);
        held.resize(old_size + got);
        if (got < kChunk) {
            if (std::ferror(file)) return fail(system_error_text(errno != 0 ? errno : EIO));
            eof = true;
        }
        if (at_start) {
            if (held.size() < kBom.size() && !eof) continue;
            if (std::string_view(held).starts_with(kBom)) line_start = kBom.size();
            at_start = false;
        }
        const std::string_view bytes = held;
        for (;;) {
            // Resumes at searched, so bytes already known to hold no line end are not scanned
            // again once the next chunk arrives.
            const std::size_t stop = bytes.find_first_of("\r\n", std::max(line_start, searched));
            if (stop == std::string_view::npos) {
                searched = bytes.size();
                break;
            }
            // Whether a CR is one of a CR LF shows only with the byte after it.
            if (bytes[stop] == '\r' && stop + 1 == bytes.size() && !eof) {
                // Example: a chunk ending "x\r" leaves searched at that CR, and the next chunk's
                // first byte decides between CR LF and a lone CR.
                searched = stop;
                break;
            }
            if (is_header(bytes.substr(line_start, stop - line_start))) return found(bytes);
            const bool cr_lf =
                bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n';
            line_start = stop + (cr_lf ? 2 : 1);
            ++line_number;
        }
        if (eof) {
            // The last line, without a line end, is tested too; an empty remainder means the file
            // ended on a line end.
            const std::string_view last = bytes.substr(line_start);
            if (!last.empty() && is_header(last)) return found(bytes);
            // With no header found the remainder is still checked, so a file that is not UTF-8
            // fails for that and not for a missing header.
            if (auto valid = check_utf8(bytes); !valid.ok()) return std::move(valid).take_error();
            return std::optional<TransactionsHeader>();
        }
        // A line is held whole only up to the CSV reader's limit on a record.
        if (held.size() - line_start > kCsvMaxRecordBytes) {
            return fail(csv_record_too_long_text("transaction report", line_number));
        }
        // Whole lines before the header are checked and let go; line ends are ASCII, so the
        // check of each piece is the check of the whole.
        if (auto valid = check_utf8(bytes.substr(0, line_start)); !valid.ok()) {
            return std::move(valid).take_error();
        }
        // held_at, held_line and searched shift by the same amount, so they still describe held
        // after the erase; for example, line_start 100 with searched 150 leaves searched 50.
        held.erase(0, line_start);
        held_at += line_start;
        held_line = line_number;
        searched -= line_start;
        line_start = 0;
    }
}

Result<LocatedReport> locate_transactions_header_in(std::string_view bytes,
                                                    bool rewrite_line_ends) {
    // The whole text is checked first, so a file that is not UTF-8 fails for that before any
    // header question.
    if (const std::size_t bad = invalid_utf8_at(bytes); bad != std::string_view::npos) {
        return fail(not_utf8_text("transaction report", line_at(bytes, bad)));
    }
    const std::optional<std::size_t> offset = transactions_header_offset(bytes);
    if (!offset) {
        // With no quoted header, a header row re-saved without its quotes gets its own refusal
        // naming its line.
        if (const auto resaved = resaved_transactions_header_at(bytes)) {
            return fail(resaved_transactions_text(*resaved));
        }
        return fail(std::string(kMissingTransactionsHeader));
    }
    const std::string_view report = bytes.substr(*offset);
    // Lines are joined only when asked and when a CR is present; otherwise the result is the text
    // from the header line on.
    if (!rewrite_line_ends || report.find('\r') == std::string_view::npos) {
        return LocatedReport(report, {}, false);
    }
    return LocatedReport({}, join_lines(report), true);
}

Result<std::string> locate_transactions_header(const std::string& path) {
    auto bytes = read_report_text(path);
    if (!bytes.ok()) return std::move(bytes).take_error();
    // Join once: a second pass would drop the "\r" of a line that ends "\r\r\n" as well.
    auto located = locate_transactions_header_in(*bytes, false);
    if (!located.ok()) return std::move(located).take_error();
    // The text from the header on goes through join_lines exactly once, whatever its line ends.
    return join_lines(located->text());
}

}  // namespace zt
