#include "parser/preview.hpp"

#include <span>

#include "common/columns.hpp"
#include "common/csv.hpp"
#include "common/parse.hpp"
#include "common/saturating.hpp"
#include "parser/recognition.hpp"
#include "parser/report_columns.hpp"

namespace zt {

namespace {

void count_record(PreviewTally& tally, const std::optional<DateTime>& at) {
    tally.rows = saturating_add(tally.rows, std::uint64_t{1});
    if (at) month_key(*at, tally);
}

// Header, column check and the records of a report the reader yields. A record the reader fails
// on is left out of every count; only the header's failure ends the preview.
Result<ReportPreview> tally_records(CsvReader& reader, std::span<const std::string_view> required,
                                    std::string_view report_name, std::string_view date_column) {
    CsvRecord record;
    HeaderIndex index;
    {
        auto got = reader.next(record);
        if (!got.ok()) return std::move(got).take_error();
        if (*got) index = csv_header_index(record);
    }
    if (auto refusal = missing_columns_message(index, required, "an Amazon", report_name)) {
        return fail(std::move(*refusal));
    }
    const FieldAt date(index, date_column);
    PreviewTally tally;
    std::string last_text;
    std::optional<DateTime> last_date = parse_report_date(last_text);
    for (;;) {
        auto more = reader.next(record);
        // Skipped, not counted; after a read failure of the file the reader answers the end.
        if (!more.ok()) continue;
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

    auto reader = open_csv_file(path, CsvOptions{'\t', chunk_size});
    if (!reader.ok()) return std::move(reader).take_error();
    return tally_records(*reader, kOrdersRequiredColumns, "orders report", "purchase-date");
}

Result<ReportPreview> preview_transactions_file(const std::string& path) {
    // One read serves both the recognition and the header search.
    auto whole = load_file_bytes(path, "Could not open that file: ", "Could not read that file: ");
    if (!whole.ok()) return std::move(whole).take_error();
    const AmazonReportKind kind = detect_amazon_report_kind(whole->view());
    if (kind != AmazonReportKind::Transactions) {
        return fail(wrong_box_message(UploadSlot::Transactions, kind));
    }
    // Rows and dates come out the same from the file's own line ends.
    auto located = locate_transactions_header_in(whole->view(), false);
    if (!located.ok()) return std::move(located).take_error();
    CsvReader reader(located->text(), CsvOptions{','});
    return tally_records(reader, kTransactionsRequiredColumns, "transaction report", "date/time");
}

}  // namespace zt
