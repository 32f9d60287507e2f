#pragma once
// The two preview commands of the Amazon upload slots: recognise the file, refuse a report of
// the other slot, check the columns, and count rows and months.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/date_time.hpp"
#include "common/report.hpp"
#include "common/result.hpp"
#include "parser/month_counts.hpp"

namespace zt {

// Working state of one preview.
struct PreviewTally {
    std::uint64_t rows = 0;
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    MonthTally months;
};

// Counts the date's month and widens the first/last range.
void month_key(const DateTime& at, PreviewTally& tally);

// Rows, first and last date, the dominant month (at least 80 % of the dated rows) and the
// busiest month (ties go to the later month); every optional null when nothing was dated.
ReportPreview build_preview(const PreviewTally& tally);

// The orders slot. Streams the file: memory does not grow with it; UTF-16 reads as its UTF-8
// text. A header row met again (two exports joined) counts as no row. Fails with the read texts,
// the orders slot's wrong-slot sentence, the comma-separated or the missing-column sentence, the
// sentence naming a line that is not UTF-8, the joined-reports sentence for a second header with
// other columns, or the CSV reader's text, as the orders reader does.
Result<ReportPreview> preview_orders_file(const std::string& path);
// The same with the bytes asked of the file per read; every size gives the same answer.
Result<ReportPreview> preview_orders_file(const std::string& path, std::size_t chunk_size);

// The transaction slot. Streams the file as well. The whole file must be valid UTF-8: any
// record the CSV reader fails on fails the preview. A header row met again and the preamble
// right before it count as no rows. Fails with the read texts, the transaction slot's
// wrong-slot sentence (or the re-saved sentence for a header row without its quotes), the
// header-location texts, the CSV reader's texts in the reader's words or the missing-column
// sentence.
Result<ReportPreview> preview_transactions_file(const std::string& path);

}  // namespace zt
