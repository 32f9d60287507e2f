/*
 * Sums the spend column of a comma-separated ads report. read_flipkart_ads_total takes the first
 * record as the header, picks the spend column and adds the absolute value of that cell from every
 * later record. flipkart_ad_spend reads the file at a path first and prefixes each failure with
 * the step that failed.
 */
#include "flipkart/ads_report.hpp"

#include <cmath>
#include <utility>

#include "common/csv.hpp"
#include "common/header.hpp"
#include "common/parse.hpp"
#include "common/report_file.hpp"

namespace zt {

Result<double> read_flipkart_ads_total(std::string_view bytes) {
    CsvReader reader(bytes, CsvOptions{.name = "ads report"});
    CsvRecord record;
    auto header = reader.next(record);
    if (!header.ok()) return std::move(header).take_error();
    HeaderIndex index;
    // With no record at all, the index stays as constructed and the column lookups below run
    // against it.
    if (*header) index = header_index(std::span<const std::string_view>(record.fields));
    // "ad spends" is tried before "ad spend", so a header holding both uses the first.
    std::optional<std::size_t> column = find_column(index, "ad spends");
    if (!column) column = find_column(index, "ad spend");
    if (!column) {
        return fail(
            "This does not look like a Flipkart ads report — it has no \"Ad spends\" column.");
    }

    double total = 0.0;
    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        // Rows shorter than the column are skipped, and signs are dropped: a cell of -120.5 adds
        // 120.5.
        if (*column < record.size()) total += std::fabs(parse_amount(record[*column]));
    }
    return total;
}

Result<double> flipkart_ad_spend(const std::optional<std::string>& path) {
    // A missing path is not an error, so the ads report is optional.
    if (!path) return 0.0;
    auto bytes = read_report_bytes(*path);
    if (!bytes.ok()) return fail("Could not read the ads report: " + bytes.error());
    auto total = read_flipkart_ads_total(*bytes);
    if (!total.ok()) return fail("Failed to parse the ads report: " + total.error());
    return *total;
}

}  // namespace zt
