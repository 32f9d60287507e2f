/*
 * Assembles the Flipkart marketplace report. It first reads the orders sheet, then folds every
 * settlement file into one SettlementTotals with one shared key set, then reads the optional ads
 * total. The report's sections are filled from these three sources, and the sections Flipkart data
 * does not supply get fixed zeros or empty summaries. Non-finite amounts are only checked once the
 * report is built, so a failure never returns a half-filled report.
 */
#include "flipkart/flipkart_report.hpp"

#include <cmath>
#include <unordered_set>
#include <utility>

#include "common/out_of_memory.hpp"
#include "common/parse.hpp"
#include "common/saturating.hpp"
#include "common/workbook.hpp"
#include "flipkart/ads_report.hpp"
#include "flipkart/breakdowns.hpp"

namespace zt {
namespace {

std::optional<std::string> date_text(const std::optional<DateTime>& date) {
    if (!date) return std::nullopt;
    return format_date(*date);
}

// Each class listed here is counted in its own slot of OrderCounts.
void count_class(OrderCounts& counts, OrderStatusClass cls) {
    std::uint64_t* slot = nullptr;
    switch (cls) {
        case OrderStatusClass::cancelled:
            slot = &counts.cancelled;
            break;
        case OrderStatusClass::rto:
            slot = &counts.rto;
            break;
        case OrderStatusClass::returned:
            slot = &counts.returned;
            break;
        case OrderStatusClass::delivered:
            slot = &counts.delivered;
            break;
        case OrderStatusClass::inTransit:
            slot = &counts.in_transit;
            break;
        case OrderStatusClass::pending:
            slot = &counts.pending;
            break;
        case OrderStatusClass::other:
            slot = &counts.other;
            break;
    }
    *slot = saturating_add(*slot, std::uint64_t{1});
}

}  // namespace

std::optional<ResultLine> flipkart_fee_line(const FlipkartFeeColumn& column,
                                            const FlipkartAmounts& fee_totals) {
    auto found = fee_totals.find(column.key);
    if (found == fee_totals.end()) return std::nullopt;
    return result_line(column.key, column.label, found->second);
}

// Fee lines come in FLIPKART_FEE_COLUMNS order, and only for keys the settlements produced.
// Whatever part of marketplace_fee those lines leave unexplained becomes "Other marketplace fees"
// when it exceeds a cent: listed lines of -480 against a fee of -500 add a -20 line.
ChargeSummary flipkart_fees(const SettlementTotals& totals) {
    std::vector<ResultLine> lines;
    for (const FlipkartFeeColumn& column : FLIPKART_FEE_COLUMNS) {
        if (auto line = flipkart_fee_line(column, totals.fee_totals)) {
            lines.push_back(std::move(*line));
        }
    }
    const double difference = totals.marketplace_fee - charge_total(lines);
    if (std::fabs(difference) > 0.01) {
        lines.push_back(result_line("other_fees", "Other marketplace fees", difference));
    }
    // GST is shown as an "of which" line after the fee lines, and only when it exceeds a cent in
    // size.
    if (std::fabs(totals.gst_on_mp_fees) > 0.01) {
        lines.push_back(
            of_which_line("gst_on_fees", "of which GST on fees", totals.gst_on_mp_fees));
    }
    return charge_summary(std::move(lines));
}

OrderCounts flipkart_order_counts(const std::vector<FlipkartOrder>& orders,
                                  const SettlementTotals& totals) {
    OrderCounts counts;
    std::unordered_set<std::string_view> seen;
    seen.reserve(orders.size());
    for (const FlipkartOrder& row : orders) {
        // The class is worked out for every row, but only the first row of each order id is
        // counted.
        const OrderStatusClass cls = flipkart_row_class(row, totals);
        if (!seen.insert(row.order_id).second) continue;
        counts.total = saturating_add(counts.total, std::uint64_t{1});
        count_class(counts, cls);
    }
    finalise_order_counts(counts);
    return counts;
}

Result<MarketplaceReport> parse_flipkart_reports(
    const std::string& orders_report_path, const std::vector<std::string>& settlement_paths,
    const std::optional<std::string>& ads_report_path) {
    if (settlement_paths.empty()) return fail("At least one settlement report is needed.");

    FlipkartOrderSheet sheet;
    {
        auto grid = read_sheet_rows(orders_report_path, "Orders");
        if (!grid.ok()) return std::move(grid).take_error();
        auto read = or_out_of_memory([&] { return read_flipkart_orders(*grid); },
                                     out_of_memory_reason("orders report"));
        if (!read.ok()) return fail("Failed to parse the orders report: " + read.error());
        sheet = std::move(read).value();
    }

    SettlementTotals totals;
    const NonFiniteAmountWatch settlement_cells;
    {
        // One key set is shared by all settlement files, so rows are judged against those from
        // earlier files as well as the current one.
        SettlementRowKeySet seen;
        for (const std::string& path : settlement_paths) {
            auto grid = read_sheet_rows(path, "Orders");
            if (!grid.ok()) return std::move(grid).take_error();
            auto read =
                or_out_of_memory([&] { return read_flipkart_settlement(*grid, totals, seen); },
                                 out_of_memory_reason("settlement report"));
            // The failure names the file that failed.
            if (!read.ok()) return fail("Failed to parse " + path + ": " + read.error());
        }
    }

    const bool settlement_non_finite = settlement_cells.seen();
    const NonFiniteAmountWatch ads_cells;
    auto ad_spend =
        or_out_of_memory([&] { return flipkart_ad_spend(ads_report_path); },
                         out_of_memory_message("Failed to parse the ads report", "ads report"));
    if (!ad_spend.ok()) return std::move(ad_spend).take_error();
    // Finite amounts that added up past the range of a double would reach the page as null,
    // which it shows as zero. A figure that a cell such as "inf" made non-finite stays as it is.
    const bool ads_overflow = !std::isfinite(*ad_spend) && !ads_cells.seen();

    MarketplaceReport report;
    report.marketplace = "flipkart";
    // Counts only the active order ids of the orders sheet, not every order id.
    report.orders_processed = sheet.active_order_ids.size();
    report.order_counts = flipkart_order_counts(sheet.orders, totals);
    report.sku_breakdown = build_flipkart_sku_rows(sheet.orders, totals);
    report.total_units_sold = total_units_sold(report.sku_breakdown);
    report.transaction_rows_processed = totals.counted_rows;
    report.orders_date_range = DateRange{date_text(sheet.first_date), date_text(sheet.last_date)};
    report.orders_month = dominant_key(sheet.month_counts);
    report.date_range = DateRange{date_text(totals.first_date), date_text(totals.last_date)};

    // Flipkart data gives no coverage window, so coverage is fixed as sufficient with no trailing
    // days.
    report.coverage = Coverage{};
    report.coverage.trailing_days = std::nullopt;
    report.coverage.recommended_trailing_days = 0;
    report.coverage.sufficient = true;
    report.coverage.orders_before_payments_start = 0;

    report.revenue.product_sales = totals.sale_amount;
    report.revenue.shipping_credits = 0.0;
    // The seller's share of promotions is negated into promotional rebates.
    report.revenue.promotional_rebates = -totals.my_share;
    finalise_revenue(report.revenue);

    report.fees = flipkart_fees(totals);
    report.taxes = TaxSummary{0.0, totals.tcs, totals.tds};
    // The refund count is the number of distinct returned order ids, and the gross amount is taken
    // as positive.
    report.refunds.refund_count = totals.returned_order_ids.size();
    report.refunds.refund_gross_amount = std::fabs(totals.refund);
    report.ad_spend = *ad_spend;
    report.other_charges = charge_summary({});
    report.net_settlement_total = totals.bank_settlement;
    report.transfers_to_bank = totals.bank_settlement;

    report.leakage.unsettled_orders = build_flipkart_unsettled_orders(sheet.orders, totals);
    // The recoverable figures are fixed at zero; only the unsettled list and protection-fund
    // reimbursements come from the data.
    report.leakage.unsettled_value = 0.0;
    report.leakage.fee_outlier_excess = 0.0;
    report.leakage.reimbursements_received = totals.protection_fund;
    report.leakage.weight_handling_reversals = 0.0;
    report.leakage.pending_release = 0.0;
    report.leakage.total_recoverable = 0.0;

    report.multi_sku_orders = build_flipkart_multi_sku_orders(sheet.orders, totals);
    report.format_check = build_format_check({}, {}, {});

    // An ad spend that overflowed from finite cells fails here.
    if (ads_overflow) return fail(amounts_too_large_message("ads report's"));
    // A non-finite ad spend that came from an input cell accounts for one non-finite amount and is
    // excused. With ad_spend inf from an "inf" cell and nothing else non-finite, 1 > 1 is false
    // and the report is returned.
    const std::size_t from_ads = std::isfinite(report.ad_spend) ? 0 : 1;
    if (non_finite_amounts(report) > from_ads && !settlement_non_finite) {
        return fail(amounts_too_large_message(settlement_paths.size() > 1 ? "settlement reports'"
                                                                          : "settlement report's"));
    }
    return report;
}

}  // namespace zt
