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
#include "common/report_text.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"
#include "parser/joined_reports.hpp"
#include "parser/report_columns.hpp"
#include "parser/report_kind.hpp"
#include "parser/report_refusals.hpp"

namespace zt {

namespace {

void count_record(PreviewTally& tally, const std::optional<DateTime>& at) {
    tally.rows = saturating_add(tally.rows, std::uint64_t{1});
    if (at) month_key(*at, tally);
}

// Every count of `other` added to `tally`.
void add_tally(PreviewTally& tally, const PreviewTally& other) {
    tally.rows = saturating_add(tally.rows, other.rows);
    tally.months.add_all(other.months);
    if (other.first && (!tally.first || *other.first < *tally.first)) tally.first = other.first;
    if (other.last && (!tally.last || *other.last > *tally.last)) tally.last = other.last;
}

// One report as the preview reads it.
struct PreviewedReport {
    std::string_view name;  // "orders report", "transaction report"
    std::string_view date_column;
    // Whether lines of a preamble may stand before a header row met again (a transaction
    // report's second export), which then counts as no rows, as the reader passes over them.
    bool preambles = false;
    const ReportStream* stream = nullptr;
};

// Header, column check and the records of a report the reader yields. A record the reader
// fails on fails the preview as it fails the analysis. A header row met again, and the preamble
// right before it, count as no rows.
Result<ReportPreview> tally_records_of(CsvReader& reader, const PreviewedReport& report) {
    CsvRecord record;
    CsvRecord header_record;
    HeaderIndex index;
    const auto failure = [&](Result<bool> failed) {
        return fail(reader_failure_text(std::move(failed).take_error().message, record,
                                        report.stream, report.name));
    };
    {
        auto got = reader.next(header_record);
        if (!got.ok()) {
            record.position = header_record.position;
            return failure(std::move(got));
        }
        if (*got) index = csv_header_index(header_record);
    }
    std::optional<std::string> refusal =
        report.preambles
            ? missing_columns_message(index, kTransactionsRequiredColumns, "an Amazon", report.name)
            : orders_header_refusal(index, header_record);
    if (refusal) {
        // As the readers do: a transaction report that is not valid UTF-8 throughout fails for
        // that first, an orders report at once.
        for (; report.preambles;) {
            auto more = reader.next(record);
            if (!more.ok()) return failure(std::move(more));
            if (!*more) break;
        }
        return fail(std::move(*refusal));
    }
    const FieldAt date(index, report.date_column);
    const HeaderRow header_row(header_record);
    PreviewTally tally;
    // The run of preamble lines the last records were, counted apart until it is known whether
    // a header row ends it.
    PreviewTally preamble;
    std::string last_text;
    std::optional<DateTime> last_date = parse_report_date(last_text);
    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) return failure(std::move(more));
        if (!*more) break;
        if (header_row.starts(record)) [[unlikely]] {
            if (!header_row.same(record)) {
                return fail(joined_reports_columns_differ_text(report.name, record.position.line));
            }
            preamble = PreviewTally{};
            continue;
        }
        // Neighbouring rows often carry the same date text (one settlement, one order).
        const std::string_view text = date(record);
        if (text != last_text) {
            last_text.assign(text);
            last_date = parse_report_date(text);
        }
        if (report.preambles && is_preamble_line(record)) [[unlikely]] {
            count_record(preamble, last_date);
            continue;
        }
        if (preamble.rows > 0) [[unlikely]] {
            add_tally(tally, preamble);
            preamble = PreviewTally{};
        }
        count_record(tally, last_date);
    }
    add_tally(tally, preamble);
    return build_preview(tally);
}

// The same; a record too large for memory (a file of one endless line) is a read failure.
Result<ReportPreview> tally_records(CsvReader& reader, const PreviewedReport& report) {
    try {
        return tally_records_of(reader, report);
    } catch (const std::bad_alloc&) {
        return fail(out_of_memory_message("Could not read that file", report.name));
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
    auto head = read_recognition_head(path, "orders report");
    if (!head.ok()) return std::move(head).take_error();
    const AmazonReportKind kind = detect_amazon_report_kind(*head);
    if (kind != AmazonReportKind::Orders) return fail(wrong_box_message(UploadSlot::Orders, kind));
    head->clear();
    head->shrink_to_fit();

    auto opened = open_report_text(path);
    if (!opened.ok()) return std::move(opened).take_error();
    CsvReader reader(
        opened->get(),
        CsvOptions{.delimiter = '\t', .chunk_size = chunk_size, .name = "orders report"});
    return tally_records(
        reader, PreviewedReport{
                    .name = "orders report", .date_column = "purchase-date", .stream = &*opened});
}

Result<ReportPreview> preview_transactions_file(const std::string& path) {
    auto head = read_recognition_head(path, "transaction report");
    if (!head.ok()) return std::move(head).take_error();
    const AmazonReportKind kind = detect_amazon_report_kind(*head);
    if (kind != AmazonReportKind::Transactions) {
        if (kind == AmazonReportKind::Unknown) {
            if (const auto resaved = resaved_transactions_header_at(*head)) {
                return fail(resaved_transactions_text(*resaved));
            }
        }
        return fail(wrong_box_message(UploadSlot::Transactions, kind));
    }
    // The recognised header stands within the head, so the header search needs no more of the
    // file; the CSV reader then streams from the header line and checks the rest is UTF-8.
    const std::optional<TransactionsHeader> header = transactions_header_at(*head);
    if (!header) return fail(std::string(kMissingTransactionsHeader));
    const auto offset = static_cast<std::size_t>(header->offset);
    if (const std::size_t bad = invalid_utf8_at(std::string_view(*head).substr(0, offset));
        bad != std::string_view::npos) {
        return fail(not_utf8_text("transaction report", line_at(*head, bad)));
    }
    head->clear();
    head->shrink_to_fit();

    auto opened = open_report_text(path);
    if (!opened.ok()) return std::move(opened).take_error();
    std::FILE* const file = opened->get();
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        return fail(system_error_text(errno));
    }
    // Rows and dates come out the same from the file's own line ends as from rejoined lines.
    CsvReader reader(
        file,
        CsvOptions{.delimiter = ',', .name = "transaction report", .first_line = header->line});
    return tally_records(reader, PreviewedReport{.name = "transaction report",
                                                 .date_column = "date/time",
                                                 .preambles = true,
                                                 .stream = &*opened});
}

}  // namespace zt
