/*
 * Reads the Amazon orders report first, then the transaction report. Each read is guarded against
 * running out of memory and watched for non-finite cells. The transaction read is scoped by the
 * orders' dominant month, counted order ids and texts, so the orders must be read first.
 * assemble_amazon_report then builds the record. Finally the record is checked for amounts that
 * became infinite while being added up, which fails the whole parse unless a cell in that report
 * was itself non-finite.
 */
#include "parser/amazon_report.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "common/coverage.hpp"
#include "common/date_time.hpp"
#include "common/out_of_memory.hpp"
#include "common/parse.hpp"
#include "parser/analysis.hpp"
#include "parser/breakdowns.hpp"
#include "parser/orders_report.hpp"
#include "parser/transactions_report.hpp"

namespace zt {
namespace {

DateRange date_range(const std::optional<DateTime>& first, const std::optional<DateTime>& last) {
    DateRange range;
    // Each end is formatted only when it is present; a missing end leaves that side of the range
    // at its default.
    if (first) range.start = format_date(*first);
    if (last) range.end = format_date(*last);
    return range;
}

// The non-finite figures that only the orders report's item prices feed.
std::size_t orders_side_non_finite_amounts(const MarketplaceReport& report) {
    std::size_t count = 0;
    // NaN and both infinities each count as one figure.
    const auto add = [&count](double amount) { count += std::isfinite(amount) ? 0 : 1; };
    for (const SkuRow& row : report.sku_breakdown) add(row.gross_item_sales);
    for (const UnsettledOrder& order : report.leakage.unsettled_orders) add(order.item_price);
    add(report.leakage.unsettled_value);
    // This is counted even though assemble sets it from unsettled_value, so a single overflow
    // there counts twice.
    add(report.leakage.total_recoverable);
    return count;
}

}  // namespace

Result<MarketplaceReport> parse_amazon_reports(const std::string& orders_report_path,
                                               const std::string& transactions_report_path) {
    // Its seen() is read right after the orders read and before the transaction watch is created.
    const NonFiniteAmountWatch orders_cells;
    auto orders_read = or_out_of_memory([&] { return read_amazon_orders(orders_report_path); },
                                        out_of_memory_reason("orders report"));
    if (!orders_read.ok()) return fail("Failed to parse orders report: " + orders_read.error());
    const bool orders_non_finite = orders_cells.seen();
    // The orders are moved out only after the failure check.
    AmazonOrders orders = std::move(orders_read).value();

    // May be nothing; assemble_amazon_report works out the same month again from the same counts.
    const std::optional<std::string> orders_month = dominant_key(orders.month_counts);

    TransactionScope scope;
    scope.orders_month = orders_month;
    // The scope points into orders, so orders must stay alive and in place until the transaction
    // read ends; they are moved into assembly only afterwards.
    scope.counted_order_ids = &orders.counted_order_ids;
    scope.texts = orders.texts;
    const NonFiniteAmountWatch payments_cells;
    auto payments_read =
        or_out_of_memory([&] { return read_amazon_transactions(transactions_report_path, scope); },
                         out_of_memory_reason("transactions report"));
    if (!payments_read.ok()) {
        return fail("Failed to parse transactions report: " + payments_read.error());
    }
    const bool payments_non_finite = payments_cells.seen();
    MarketplaceReport report =
        assemble_amazon_report(std::move(orders), std::move(payments_read).value());

    // Finite amounts that added up past the range of a double would reach the page as null,
    // which it shows as zero. A figure that a cell such as "inf" made non-finite stays as it is.
    const std::size_t from_orders = orders_side_non_finite_amounts(report);
    // For example, if gross item sales add up past a double's range with no "inf" cell in the
    // orders report, from_orders is 1 and the parse fails naming the orders report.
    if (from_orders > 0 && !orders_non_finite) {
        return fail(amounts_too_large_message("orders report's"));
    }
    // Any non-finite figure beyond those the orders side feeds is blamed on the transaction
    // report, unless one of its own cells was non-finite.
    if (non_finite_amounts(report) > from_orders && !payments_non_finite) {
        return fail(amounts_too_large_message("transaction report's"));
    }
    return report;
}

MarketplaceReport assemble_amazon_report(AmazonOrders orders, TransactionTotals payments) {
    // Worked out again here because assemble takes the orders without the parse's scope.
    const std::optional<std::string> orders_month = dominant_key(orders.month_counts);
    MarketplaceReport report;
    report.marketplace = "amazon";
    report.orders_processed = orders.counted_order_ids.size();
    report.transaction_rows_processed = payments.counted_rows;
    // The format check moves the missing columns, unknown columns and unreadable values out of
    // both inputs; no later step reads those fields.
    report.format_check = amazon_format_check(orders, payments);
    report.fees = amazon_fee_summary(payments);
    report.other_charges = amazon_other_charges(payments);

    // Each order's class comes from its first status and from the ids the transaction report
    // refunded.
    const TextMap<OrderStatusClass> classes =
        classify_order_statuses(orders.first_status, payments.refunded_order_ids);
    report.order_counts = count_order_classes(classes);

    AmazonBreakdowns breakdowns = build_amazon_breakdowns(orders, payments, classes);
    // Units are totalled before the rows are moved into the report.
    report.total_units_sold = total_units_sold(breakdowns.sku_rows);
    report.sku_breakdown = std::move(breakdowns.sku_rows);
    report.state_breakdown = std::move(breakdowns.state_rows);
    report.multi_sku_orders = std::move(breakdowns.multi_sku_orders);

    RecoverableSummary& leakage = report.leakage;
    leakage.unsettled_orders =
        unsettled_orders(orders, payments, settlement_cutoff(payments.last_payment_at));
    leakage.unsettled_value = sum_item_prices(leakage.unsettled_orders);
    leakage.fee_outliers = fee_outliers(payments.weight_handling_charges);
    leakage.fee_outlier_excess = sum_excess(leakage.fee_outliers);
    leakage.reimbursements_received = payments.reimbursements_received;
    leakage.weight_handling_reversals = payments.weight_handling_reversals;
    leakage.pending_release = payments.pending_release;
    // Only the unsettled value makes up the total; fee outlier excess, reimbursements and
    // reversals are stored beside it but not added.
    leakage.total_recoverable = leakage.unsettled_value;

    // Orders before the first payment are counted only when a payment exists; otherwise the count
    // is 0.
    const std::uint64_t before_start =
        payments.first_payment_at
            ? count_orders_before_payments(orders.order_rows, *payments.first_payment_at,
                                           payments.order_ids_seen)
            : 0;
    report.coverage =
        payments_coverage(orders.first_order_at, orders.last_order_at, payments.first_payment_at,
                          payments.last_payment_at, before_start);

    report.orders_date_range = date_range(orders.first_order_at, orders.last_order_at);
    report.orders_month = orders_month;
    report.date_range = date_range(payments.first_payment_at, payments.last_payment_at);

    report.revenue.product_sales = payments.product_sales;
    report.revenue.shipping_credits = payments.shipping_credits;
    report.revenue.promotional_rebates = payments.promotional_rebates;
    // Runs after the three revenue inputs are set.
    finalise_revenue(report.revenue);
    report.taxes = TaxSummary{payments.gst_on_sales, payments.tcs, payments.tds};
    report.refunds = RefundSummary{payments.refund_count, payments.refund_gross_amount};
    report.ad_spend = payments.ad_spend;
    report.net_settlement_total = payments.net_settlement;
    report.transfers_to_bank = payments.transfers_to_bank;
    return report;
}

}  // namespace zt
