#pragma once
// Which Amazon report a file is, what to tell a seller who dropped it in the wrong slot, and
// where the transaction report's header row stands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace zt {

enum class AmazonReportKind : std::uint8_t {
    Orders = 0,
    Transactions = 1,
    TransactionView = 2,
    AdsCampaign = 3,
    Unknown = 4,
};

// The upload slot whose preview asked.
enum class UploadSlot : std::uint8_t { Orders, Transactions };

// Required columns (normalised header names), in the order the missing-column sentence names them.
inline constexpr std::array<std::string_view, 5> kOrdersRequiredColumns = {
    "amazon-order-id", "purchase-date", "order-status", "sku", "quantity"};
inline constexpr std::array<std::string_view, 4> kTransactionsRequiredColumns = {
    "type", "product sales", "selling fees", "total"};

// The whole file as UTF-8 text (a UTF-16 file as its UTF-8 text), every invalid byte sequence
// replaced by U+FFFD, so content never fails. Errors: "Could not open that file: {os text}", "Could
// not read that file: {os text}".
Result<std::string> read_report_file(const std::string& path);

// Decides the kind from the first line (orders and ads reports) and the first 60 lines
// (transaction report, Transaction View download); letter case never matters. Pure. Ill-formed
// UTF-8 reads as U+FFFD, so raw bytes give the kind of their decoded text. Only the first 64 MiB
// count, so a file without line ends gets the same kind in either slot without being lower-cased
// whole.
AmazonReportKind detect_amazon_report_kind(std::string_view text);

// The sentence a slot answers for a file of another kind. Pure; for the slot's own kind it
// answers the empty text.
std::string wrong_box_message(UploadSlot slot, AmazonReportKind kind);

// The transaction report from its header row (the first line whose trimmed, lower-cased text
// starts with "\"date/time\",") to the end, lines as in the file joined with "\n". Reads the file
// whole (UTF-16 as its UTF-8 text) and checks it is valid UTF-8: fails with the OS text, with
// the sentence naming the line that is not UTF-8, with the sentence saying the file was saved
// again (a header row without its quotes) or with the missing-header sentence.
Result<std::string> locate_transactions_header(const std::string& path);

inline constexpr std::string_view kMissingTransactionsHeader =
    "Could not find the header row (expected a column starting with \"date/time\")";

// Where the transaction report's header line stands: its byte offset and its 1-based line
// (lines end at LF, CR or CR LF).
struct TransactionsHeader {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
};

// The header line in `bytes` (after a byte-order mark), or none. No UTF-8 check.
std::optional<TransactionsHeader> transactions_header_at(std::string_view bytes);
// Its byte offset alone.
std::optional<std::size_t> transactions_header_offset(std::string_view bytes);

// The line of the first header row in `bytes` written as a spreadsheet saves it
// (`is_resaved_transactions_header`), or none.
std::optional<std::uint64_t> resaved_transactions_header_at(std::string_view bytes);

// The offset of the header line as `transactions_header_offset` finds it over the file's bytes,
// read from the open file's start in chunks, never the whole file at once. The bytes before the
// header (all of them when there is none) must be well-formed UTF-8. Fails with the OS text or
// with the sentence naming the line that is not UTF-8; answers none when no line is the header,
// and then sets `resaved_line` (when given) to the line of a header row written as a
// spreadsheet saves it, or 0. A line that runs past the CSV reader's record limit without a
// line end fails with its too-long text.
Result<std::optional<TransactionsHeader>> find_transactions_header(
    std::FILE* file, std::uint64_t* resaved_line = nullptr);

// The located report over bytes already in memory. `text` views `bytes` when the lines need no
// rewriting (no carriage return after the header), else `storage`; it is what
// `locate_transactions_header` answers as CSV input. Move-safe: `text` is re-pointed on move.
class LocatedReport {
public:
    LocatedReport(std::string_view view, std::string storage, bool owned)
        : view_(view), storage_(std::move(storage)), owned_(owned) {}
    LocatedReport(LocatedReport&& other) noexcept
        : view_(other.view_), storage_(std::move(other.storage_)), owned_(other.owned_) {}
    LocatedReport& operator=(LocatedReport&&) = delete;
    std::string_view text() const { return owned_ ? std::string_view(storage_) : view_; }

private:
    std::string_view view_;
    std::string storage_;
    bool owned_;
};

// Validates `bytes` as UTF-8 (the sentence naming the line that is not), skips a byte-order mark
// and finds the header row (the re-saved or the missing-header sentence). `bytes` must outlive the
// answer. Without `rewrite_line_ends` the answer is always a view of `bytes`: the same records for
// a CSV reader, only a line break inside a quoted field keeps its "\r".
Result<LocatedReport> locate_transactions_header_in(std::string_view bytes,
                                                    bool rewrite_line_ends = true);

// The file's text up to and including the end of its 60th line, at most 64 MiB: all that
// recognition looks at. UTF-16 reads as its UTF-8 text. Failures as `read_report_file`'s, or
// the damaged-UTF-16 sentence naming `report` ("orders report", "transaction report").
Result<std::string> read_recognition_head(const std::string& path, std::string_view report);

}  // namespace zt
