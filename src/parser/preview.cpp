#include "parser/preview.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "common/columns.hpp"
#include "common/csv.hpp"
#include "common/out_of_memory.hpp"
#include "common/parse.hpp"
#include "common/report_file.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"
#include "parser/report_columns.hpp"
#include "parser/report_kind.hpp"

namespace zt {

namespace {

void count_record(PreviewTally& tally, const std::optional<DateTime>& at) {
    tally.rows = saturating_add(tally.rows, std::uint64_t{1});
    if (at) month_key(*at, tally);
}

// What a record the CSV reader fails on does to a preview.
enum class OnBadRecord {
    skip,  // left out of every count
    fail,  // the whole file must be valid: the reader's text is the answer
};

// Header, column check and the records of a report the reader yields.
Result<ReportPreview> tally_records_of(CsvReader& reader,
                                       std::span<const std::string_view> required,
                                       std::string_view report_name, std::string_view date_column,
                                       OnBadRecord on_bad_record) {
    CsvRecord record;
    HeaderIndex index;
    {
        auto got = reader.next(record);
        if (!got.ok()) return std::move(got).take_error();
        if (*got) index = csv_header_index(record);
    }
    if (auto refusal = missing_columns_message(index, required, "an Amazon", report_name)) {
        // A file that is not valid UTF-8 throughout fails for that first.
        if (on_bad_record == OnBadRecord::fail) {
            for (;;) {
                auto more = reader.next(record);
                if (!more.ok()) return std::move(more).take_error();
                if (!*more) break;
            }
        }
        return fail(std::move(*refusal));
    }
    const FieldAt date(index, date_column);
    PreviewTally tally;
    std::string last_text;
    std::optional<DateTime> last_date = parse_report_date(last_text);
    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) {
            // Damage that leaves the rest unread fails the preview as it fails the analysis.
            if (on_bad_record == OnBadRecord::fail || reader.damaged()) {
                return std::move(more).take_error();
            }
            // Skipped, not counted; after a read failure of the file the reader answers the end.
            continue;
        }
        if (!*more) break;
        // Neighbouring rows often carry the same date text (one settlement, one order).
        const std::string_view text = date(record);
        if (text != last_text) {
            last_text.assign(text);
            last_date = parse_report_date(text);
        }
        count_record(tally, last_date);
    }
    return build_preview(tally);
}

// The same; a record too large for memory (a file of one endless line) is a read failure.
Result<ReportPreview> tally_records(CsvReader& reader, std::span<const std::string_view> required,
                                    std::string_view report_name, std::string_view date_column,
                                    OnBadRecord on_bad_record) {
    try {
        return tally_records_of(reader, required, report_name, date_column, on_bad_record);
    } catch (const std::bad_alloc&) {
        return fail(out_of_memory_message("Could not read that file", report_name));
    }
}

}  // namespace

void month_key(const DateTime& at, PreviewTally& tally) {
    tally.months.add(at);
    if (!tally.first || at < *tally.first) tally.first = at;
    if (!tally.last || at > *tally.last) tally.last = at;
}

ReportPreview build_preview(const PreviewTally& tally) {
    ReportPreview preview;
    preview.rows = tally.rows;
    if (tally.first) preview.first_date = format_date(*tally.first);
    if (tally.last) preview.last_date = format_date(*tally.last);
    const MonthCounts months = tally.months.to_month_counts();
    preview.month = dominant_key(months);
    // Ascending key order, so of equal counts the later (greater) key is kept.
    const std::string* busiest = nullptr;
    std::uint64_t most = 0;
    for (const auto& [key, count] : months) {
        if (busiest == nullptr || count >= most) {
            busiest = &key;
            most = count;
        }
    }
    if (busiest != nullptr) preview.busiest_month = *busiest;
    return preview;
}

Result<ReportPreview> preview_orders_file(const std::string& path) {
    return preview_orders_file(path, CsvOptions{}.chunk_size);
}

Result<ReportPreview> preview_orders_file(const std::string& path, std::size_t chunk_size) {
    auto head = read_recognition_head(path);
    if (!head.ok()) return std::move(head).take_error();
    const AmazonReportKind kind = detect_amazon_report_kind(*head);
    if (kind != AmazonReportKind::Orders) return fail(wrong_box_message(UploadSlot::Orders, kind));
    head->clear();
    head->shrink_to_fit();

    auto reader = open_csv_file(
        path, CsvOptions{.delimiter = '\t', .chunk_size = chunk_size, .name = "orders report"});
    if (!reader.ok()) return std::move(reader).take_error();
    return tally_records(*reader, kOrdersRequiredColumns, "orders report", "purchase-date",
                         OnBadRecord::skip);
}

Result<ReportPreview> preview_transactions_file(const std::string& path) {
    auto head = read_recognition_head(path);
    if (!head.ok()) return std::move(head).take_error();
    const AmazonReportKind kind = detect_amazon_report_kind(*head);
    if (kind != AmazonReportKind::Transactions) {
        return fail(wrong_box_message(UploadSlot::Transactions, kind));
    }
    // The recognised header stands within the head, so the header search needs no more of the
    // file; the CSV reader then streams from the header line and checks the rest is UTF-8.
    const std::optional<TransactionsHeader> header = transactions_header_at(*head);
    if (!header) return fail(std::string(kMissingTransactionsHeader));
    const auto offset = static_cast<std::size_t>(header->offset);
    if (!is_valid_utf8(std::string_view(*head).substr(0, offset))) {
        return fail(std::string(kCsvInvalidUtf8));
    }
    head->clear();
    head->shrink_to_fit();

    auto opened = open_report_stream(path);
    if (!opened.ok()) return std::move(opened).take_error();
    std::unique_ptr<std::FILE, FileCloser> file(*opened);
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        return fail(system_error_text(errno));
    }
    // Rows and dates come out the same from the file's own line ends as from rejoined lines.
    CsvReader reader(
        file.get(),
        CsvOptions{.delimiter = ',', .name = "transaction report", .first_line = header->line});
    return tally_records(reader, kTransactionsRequiredColumns, "transaction report", "date/time",
                         OnBadRecord::fail);
}

}  // namespace zt
