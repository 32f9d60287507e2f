/*
 * Turns the finished report values into their final totals and rates, then writes them as JSON
 * text. The finalise_* helpers and the summary builders derive totals, rates and the format
 * check's clean flag from fields the readers have already filled, so they must run before
 * serialising. Each serialize_* function opens its own JsonWriter on the shared output string, and
 * member and list_member hand that same string on to the nested record's writer.
 * marketplace_report_json first measures the report's texts against a byte budget, refuses reports
 * over it, reserves room and then writes. Both it and the rvalue overloads take over the report
 * they are given.
 */
#include "common/report.hpp"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "common/json_writer.hpp"
#include "common/ordering.hpp"
#include "common/saturating.hpp"

namespace zt {

namespace {

// A nested record as the value of a member.
template <class T, class Write>
void member(JsonWriter& w, std::string_view key, const T& value, Write write) {
    // The key is written and element() called before the nested writer appends to the same buffer,
    // so the nested object lands as this key's value.
    w.key(key);
    w.element();
    write(w.buffer(), value);
}

// Like member, but for a vector: element() is called before each item, so each record becomes one
// array element; an empty vector gives an empty array.
template <class T, class Write>
void list_member(JsonWriter& w, std::string_view key, const std::vector<T>& items, Write write) {
    w.key(key);
    w.begin_array();
    for (const T& item : items) {
        w.element();
        write(w.buffer(), item);
    }
    w.end_array();
}

}  // namespace

ResultLine result_line(std::string_view key, std::string_view label, double amount) {
    // of_which false: charge_total adds this line's amount to the summary total.
    return ResultLine{std::string(key), std::string(label), amount, false};
}

ResultLine of_which_line(std::string_view key, std::string_view label, double amount) {
    // of_which true: the line is written out, but charge_total leaves its amount out of the total.
    return ResultLine{std::string(key), std::string(label), amount, true};
}

FormatCheck build_format_check(std::vector<FormatIssue> missing_columns,
                               std::vector<UnknownColumn> unknown_columns,
                               std::vector<UnrecognisedCharge> unrecognised_charges,
                               std::vector<UnreadableValue> unreadable_values) {
    FormatCheck check;
    // Sorted before being stored, so the JSON lists the charges largest amount first.
    sort_unrecognised_charges_by_amount_desc(unrecognised_charges);
    // -0.0 is the exact additive identity for doubles: adding any value, -0.0 included, gives that
    // value back; an empty list leaves the total at -0.0.
    double total = -0.0;
    // Absolute values, so charges of -30 and 20 give a total of 50 rather than -10.
    for (const UnrecognisedCharge& charge : unrecognised_charges) total += std::fabs(charge.amount);
    // Worked out before the moves below, which leave the arguments moved-from; clean is true only
    // when all four lists are empty.
    check.clean = missing_columns.empty() && unknown_columns.empty() &&
                  unrecognised_charges.empty() && unreadable_values.empty();
    check.missing_columns = std::move(missing_columns);
    check.unknown_columns = std::move(unknown_columns);
    check.unrecognised_charges = std::move(unrecognised_charges);
    check.unreadable_values = std::move(unreadable_values);
    check.unrecognised_total = total;
    return check;
}

double charge_total(const std::vector<ResultLine>& lines) {
    double total = -0.0;
    for (const ResultLine& line : lines) {
        if (!line.of_which) total += line.amount;
    }
    return total;
}

ChargeSummary charge_summary(std::vector<ResultLine> lines) {
    ChargeSummary summary;
    // The total is taken before the lines are moved into the summary.
    summary.total = charge_total(lines);
    summary.lines = std::move(lines);
    return summary;
}

void finalise_charge_summary(ChargeSummary& summary) {
    // Needed after lines are added to or changed in a summary, since serialize_charge_summary
    // writes the stored total as it is.
    summary.total = charge_total(summary.lines);
}

void finalise_order_counts(OrderCounts& counts) {
    // successful is delivered plus in transit plus pending; cancelled, returned, rto and other
    // orders are not in it, and the saturating sums stop at the largest value instead of wrapping.
    counts.successful =
        saturating_add(saturating_add(counts.delivered, counts.in_transit), counts.pending);
    // Percentage of all orders that were returned or rto: 3 returned and 2 rto out of 50 gives
    // 10.0; no orders gives 0.0 rather than a division by zero.
    counts.return_rate = counts.total == 0
                             ? 0.0
                             : static_cast<double>(saturating_add(counts.returned, counts.rto)) /
                                   static_cast<double>(counts.total) * 100.0;
}

void finalise_revenue(RevenueSummary& revenue) {
    // Plain double addition: amounts large enough can make this infinite, which non_finite_amounts
    // then counts.
    revenue.gross_revenue =
        revenue.product_sales + revenue.shipping_credits + revenue.promotional_rebates;
}

void finalise_sku_row(SkuRow& row) {
    // The test is < 1, so zero and any negative total give 0.0; 1 returned and 1 rto out of 4
    // orders gives 50.0.
    row.return_rate =
        row.orders_total < 1
            ? 0.0
            : static_cast<double>(saturating_add(row.orders_returned, row.orders_rto)) /
                  static_cast<double>(row.orders_total) * 100.0;
}

void finalise_state_row(StateRow& row) {
    // Same rule as finalise_sku_row, with the test written as <= 0.
    row.return_rate = row.orders_total <= 0
                          ? 0.0
                          : static_cast<double>(saturating_add(row.returned, row.rto)) /
                                static_cast<double>(row.orders_total) * 100.0;
}

std::int64_t total_units_sold(const std::vector<SkuRow>& rows) {
    std::int64_t total = 0;
    // Saturating sum over all rows, so a huge total stops at the 64-bit limit instead of wrapping.
    for (const SkuRow& row : rows) total = saturating_add(total, row.units_sold);
    return total;
}

// Counts every stored amount that is infinite or NaN: the revenue, tax, refund, settlement and
// leakage amounts, each charge line and summary total, and the amounts in the per-order, per-SKU
// and format-check lists.
std::size_t non_finite_amounts(const MarketplaceReport& r) {
    std::size_t count = 0;
    // std::isfinite is false for both infinity and NaN, so each of them adds one.
    const auto add = [&count](double amount) { count += std::isfinite(amount) ? 0 : 1; };
    // Each line's amount is checked and then the summary's own total, which can overflow even when
    // every line is finite.
    const auto add_lines = [&add](const ChargeSummary& summary) {
        for (const ResultLine& line : summary.lines) add(line.amount);
        add(summary.total);
    };
    for (double amount :
         {r.revenue.product_sales, r.revenue.shipping_credits, r.revenue.promotional_rebates,
          r.revenue.gross_revenue, r.taxes.gst_on_sales, r.taxes.tcs, r.taxes.tds,
          r.refunds.refund_gross_amount, r.ad_spend, r.net_settlement_total, r.transfers_to_bank,
          r.leakage.unsettled_value, r.leakage.fee_outlier_excess,
          r.leakage.reimbursements_received, r.leakage.weight_handling_reversals,
          r.leakage.pending_release, r.leakage.total_recoverable,
          r.format_check.unrecognised_total}) {
        add(amount);
    }
    add_lines(r.fees);
    add_lines(r.other_charges);
    for (const UnsettledOrder& order : r.leakage.unsettled_orders) add(order.item_price);
    for (const FeeOutlier& outlier : r.leakage.fee_outliers) {
        add(outlier.fee_charged);
        add(outlier.typical_fee);
        add(outlier.excess);
    }
    for (const SkuRow& row : r.sku_breakdown) {
        for (double amount : {row.gross_item_sales, row.net_product_sales, row.attributed_fees,
                              row.refund_amount}) {
            add(amount);
        }
    }
    for (const MultiSkuOrder& order : r.multi_sku_orders) add(order.settlement);
    for (const UnrecognisedCharge& charge : r.format_check.unrecognised_charges) add(charge.amount);
    return count;
}

std::string amounts_too_large_message(std::string_view report) {
    // The report's name is placed into a fixed sentence for the caller to show.
    return "The " + std::string(report) +
           " amounts are too large to add up: their total is beyond the largest number Zentally "
           "can work with, so check the report for a wrongly written amount.";
}

// --- JSON ---------------------------------------------------------------------------------------

void serialize_order_counts(std::string& out, const OrderCounts& v) {
    // Keys are written in this fixed order; the counts go out as unsigned integers and the rate as
    // a double, so finalise_order_counts must already have set successful and returnRate.
    JsonWriter w(out);
    w.begin_object();
    w.key("total");
    w.value_u64(v.total);
    w.key("delivered");
    w.value_u64(v.delivered);
    w.key("inTransit");
    w.value_u64(v.in_transit);
    w.key("returned");
    w.value_u64(v.returned);
    w.key("rto");
    w.value_u64(v.rto);
    w.key("cancelled");
    w.value_u64(v.cancelled);
    w.key("pending");
    w.value_u64(v.pending);
    w.key("other");
    w.value_u64(v.other);
    w.key("successful");
    w.value_u64(v.successful);
    w.key("returnRate");
    w.value_f64(v.return_rate);
    w.end_object();
}

void serialize_date_range(std::string& out, const DateRange& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("start");
    // start and end are optional texts: for_each_text skips them when absent.
    w.value_string(v.start);
    w.key("end");
    w.value_string(v.end);
    w.end_object();
}

void serialize_coverage(std::string& out, const Coverage& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("trailingDays");
    w.value_i64(v.trailing_days);
    w.key("recommendedTrailingDays");
    w.value_i64(v.recommended_trailing_days);
    w.key("sufficient");
    w.value_bool(v.sufficient);
    w.key("suggestedPaymentsEnd");
    w.value_string(v.suggested_payments_end);
    w.key("leadingGapDays");
    w.value_i64(v.leading_gap_days);
    w.key("ordersBeforePaymentsStart");
    w.value_u64(v.orders_before_payments_start);
    w.key("suggestedPaymentsStart");
    w.value_string(v.suggested_payments_start);
    w.end_object();
}

// grossRevenue is written as stored, so finalise_revenue must run after the three parts are final.
void serialize_revenue_summary(std::string& out, const RevenueSummary& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("productSales");
    w.value_f64(v.product_sales);
    w.key("shippingCredits");
    w.value_f64(v.shipping_credits);
    w.key("promotionalRebates");
    w.value_f64(v.promotional_rebates);
    w.key("grossRevenue");
    w.value_f64(v.gross_revenue);
    w.end_object();
}

void serialize_result_line(std::string& out, const ResultLine& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("key");
    w.value_string(v.key);
    w.key("label");
    w.value_string(v.label);
    w.key("amount");
    w.value_f64(v.amount);
    w.key("ofWhich");
    w.value_bool(v.of_which);
    w.end_object();
}

// The lines go out as an array first, then the stored total; the total is not worked out again
// here.
void serialize_charge_summary(std::string& out, const ChargeSummary& v) {
    JsonWriter w(out);
    w.begin_object();
    list_member(w, "lines", v.lines, serialize_result_line);
    w.key("total");
    w.value_f64(v.total);
    w.end_object();
}

void serialize_tax_summary(std::string& out, const TaxSummary& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("gstOnSales");
    w.value_f64(v.gst_on_sales);
    w.key("tcs");
    w.value_f64(v.tcs);
    w.key("tds");
    w.value_f64(v.tds);
    w.end_object();
}

void serialize_refund_summary(std::string& out, const RefundSummary& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("refundCount");
    w.value_u64(v.refund_count);
    w.key("refundGrossAmount");
    w.value_f64(v.refund_gross_amount);
    w.end_object();
}

void serialize_unsettled_order(std::string& out, const UnsettledOrder& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("orderId");
    w.value_string(v.order_id);
    w.key("sku");
    w.value_string(v.sku);
    w.key("purchaseDate");
    w.value_string(v.purchase_date);
    w.key("status");
    w.value_string(v.status);
    w.key("itemPrice");
    w.value_f64(v.item_price);
    w.key("priceIsEstimated");
    w.value_bool(v.price_is_estimated);
    w.end_object();
}

void serialize_fee_outlier(std::string& out, const FeeOutlier& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("orderId");
    w.value_string(v.order_id);
    w.key("sku");
    w.value_string(v.sku);
    w.key("feeCharged");
    w.value_f64(v.fee_charged);
    w.key("typicalFee");
    w.value_f64(v.typical_fee);
    w.key("excess");
    w.value_f64(v.excess);
    w.end_object();
}

void serialize_recoverable_summary(std::string& out, const RecoverableSummary& v) {
    JsonWriter w(out);
    w.begin_object();
    list_member(w, "unsettledOrders", v.unsettled_orders, serialize_unsettled_order);
    w.key("unsettledValue");
    w.value_f64(v.unsettled_value);
    list_member(w, "feeOutliers", v.fee_outliers, serialize_fee_outlier);
    w.key("feeOutlierExcess");
    w.value_f64(v.fee_outlier_excess);
    w.key("reimbursementsReceived");
    w.value_f64(v.reimbursements_received);
    w.key("weightHandlingReversals");
    w.value_f64(v.weight_handling_reversals);
    w.key("pendingRelease");
    w.value_f64(v.pending_release);
    w.key("totalRecoverable");
    w.value_f64(v.total_recoverable);
    w.end_object();
}

// returnRate is the stored value set by finalise_sku_row, not recomputed from the order counts
// beside it.
void serialize_sku_row(std::string& out, const SkuRow& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("sku");
    w.value_string(v.sku);
    w.key("productName");
    w.value_string(v.product_name);
    w.key("asin");
    w.value_string(v.asin);
    w.key("unitsSold");
    w.value_i64(v.units_sold);
    w.key("grossItemSales");
    w.value_f64(v.gross_item_sales);
    w.key("netProductSales");
    w.value_f64(v.net_product_sales);
    w.key("attributedFees");
    w.value_f64(v.attributed_fees);
    w.key("unitsRefunded");
    w.value_i64(v.units_refunded);
    w.key("refundAmount");
    w.value_f64(v.refund_amount);
    w.key("ordersTotal");
    w.value_i64(v.orders_total);
    w.key("ordersDelivered");
    w.value_i64(v.orders_delivered);
    w.key("ordersReturned");
    w.value_i64(v.orders_returned);
    w.key("ordersRto");
    w.value_i64(v.orders_rto);
    w.key("ordersCancelled");
    w.value_i64(v.orders_cancelled);
    w.key("unitsKept");
    w.value_i64(v.units_kept);
    w.key("unitsReturned");
    w.value_i64(v.units_returned);
    w.key("returnRate");
    w.value_f64(v.return_rate);
    w.end_object();
}

// returnRate comes from finalise_state_row; the counts are signed and written as such.
void serialize_state_row(std::string& out, const StateRow& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("state");
    w.value_string(v.state);
    w.key("ordersTotal");
    w.value_i64(v.orders_total);
    w.key("delivered");
    w.value_i64(v.delivered);
    w.key("returned");
    w.value_i64(v.returned);
    w.key("rto");
    w.value_i64(v.rto);
    w.key("cancelled");
    w.value_i64(v.cancelled);
    w.key("returnRate");
    w.value_f64(v.return_rate);
    w.end_object();
}

void serialize_multi_sku_line(std::string& out, const MultiSkuLine& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("sku");
    w.value_string(v.sku);
    w.key("productName");
    w.value_string(v.product_name);
    w.key("asin");
    w.value_string(v.asin);
    w.key("units");
    w.value_i64(v.units);
    w.end_object();
}

void serialize_multi_sku_order(std::string& out, const MultiSkuOrder& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("orderId");
    w.value_string(v.order_id);
    w.key("status");
    w.value_string(v.status);
    w.key("settlement");
    w.value_f64(v.settlement);
    list_member(w, "lines", v.lines, serialize_multi_sku_line);
    w.end_object();
}

void serialize_format_issue(std::string& out, const FormatIssue& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("report");
    w.value_string(v.report);
    w.key("column");
    w.value_string(v.column);
    w.key("consequence");
    w.value_string(v.consequence);
    w.end_object();
}

void serialize_unknown_column(std::string& out, const UnknownColumn& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("report");
    w.value_string(v.report);
    w.key("column");
    w.value_string(v.column);
    w.end_object();
}

void serialize_unrecognised_charge(std::string& out, const UnrecognisedCharge& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("rowType");
    w.value_string(v.row_type);
    w.key("description");
    w.value_string(v.description);
    w.key("rows");
    w.value_u64(v.rows);
    w.key("amount");
    w.value_f64(v.amount);
    w.end_object();
}

void serialize_unreadable_value(std::string& out, const UnreadableValue& v) {
    JsonWriter w(out);
    w.begin_object();
    w.key("report");
    w.value_string(v.report);
    w.key("column");
    w.value_string(v.column);
    w.key("cells");
    w.value_u64(v.cells);
    w.key("firstLine");
    w.value_u64(v.first_line);
    w.key("firstText");
    w.value_string(v.first_text);
    w.key("consequence");
    w.value_string(v.consequence);
    w.end_object();
}

// clean and unrecognisedTotal are the values build_format_check set; the four lists keep the order
// they were stored in, charges largest first.
void serialize_format_check(std::string& out, const FormatCheck& v) {
    JsonWriter w(out);
    w.begin_object();
    list_member(w, "missingColumns", v.missing_columns, serialize_format_issue);
    list_member(w, "unknownColumns", v.unknown_columns, serialize_unknown_column);
    list_member(w, "unrecognisedCharges", v.unrecognised_charges, serialize_unrecognised_charge);
    list_member(w, "unreadableValues", v.unreadable_values, serialize_unreadable_value);
    w.key("unrecognisedTotal");
    w.value_f64(v.unrecognised_total);
    w.key("clean");
    w.value_bool(v.clean);
    w.end_object();
}

void serialize_marketplace_report(std::string& out, const MarketplaceReport& v) {
    // The key order here is the order of the JSON object; nested records go through member and
    // list_member on the same output string.
    JsonWriter w(out);
    w.begin_object();
    w.key("marketplace");
    w.value_string(v.marketplace);
    w.key("ordersProcessed");
    w.value_u64(v.orders_processed);
    member(w, "orderCounts", v.order_counts, serialize_order_counts);
    w.key("totalUnitsSold");
    w.value_i64(v.total_units_sold);
    w.key("transactionRowsProcessed");
    w.value_u64(v.transaction_rows_processed);
    member(w, "ordersDateRange", v.orders_date_range, serialize_date_range);
    w.key("ordersMonth");
    w.value_string(v.orders_month);
    member(w, "dateRange", v.date_range, serialize_date_range);
    member(w, "coverage", v.coverage, serialize_coverage);
    member(w, "revenue", v.revenue, serialize_revenue_summary);
    member(w, "fees", v.fees, serialize_charge_summary);
    member(w, "taxes", v.taxes, serialize_tax_summary);
    member(w, "refunds", v.refunds, serialize_refund_summary);
    w.key("adSpend");
    w.value_f64(v.ad_spend);
    member(w, "otherCharges", v.other_charges, serialize_charge_summary);
    w.key("netSettlementTotal");
    w.value_f64(v.net_settlement_total);
    w.key("transfersToBank");
    w.value_f64(v.transfers_to_bank);
    member(w, "leakage", v.leakage, serialize_recoverable_summary);
    list_member(w, "skuBreakdown", v.sku_breakdown, serialize_sku_row);
    list_member(w, "stateBreakdown", v.state_breakdown, serialize_state_row);
    list_member(w, "multiSkuOrders", v.multi_sku_orders, serialize_multi_sku_order);
    member(w, "formatCheck", v.format_check, serialize_format_check);
    w.end_object();
}

void serialize_report_preview(std::string& out, const ReportPreview& v) {
    JsonWriter w(out);
    w.begin_object();
    // A small flat record: a row count and four texts.
    w.key("rows");
    w.value_u64(v.rows);
    w.key("firstDate");
    w.value_string(v.first_date);
    w.key("lastDate");
    w.value_string(v.last_date);
    w.key("month");
    w.value_string(v.month);
    w.key("busiestMonth");
    w.value_string(v.busiest_month);
    w.end_object();
}

std::string serialize_marketplace_report(MarketplaceReport&& report) {
    // Moving into a local takes the caller's report, whose storage is released when this function
    // returns; 128 bytes is only a first reservation and the string grows as needed.
    const MarketplaceReport consumed = std::move(report);
    std::string out;
    out.reserve(128);
    serialize_marketplace_report(out, consumed);
    return out;
}

namespace {

// Calls text(view) for every text the report's JSON writes, keys aside, in no set order; stops
// early once it answers false.
template <class F>
bool for_each_text(const MarketplaceReport& r, F&& text) {
    // An absent optional counts as passed, so only texts that are present reach the callback.
    const auto optional = [&](const std::optional<std::string>& value) {
        return !value || text(std::string_view(*value));
    };
    const auto range = [&](const DateRange& value) {
        return optional(value.start) && optional(value.end);
    };
    const auto lines = [&](const ChargeSummary& summary) {
        for (const ResultLine& line : summary.lines) {
            if (!text(line.key) || !text(line.label)) return false;
        }
        return true;
    };
    // Short-circuits: the first false from the callback ends the walk and the function answers
    // false.
    if (!text(r.marketplace) || !range(r.orders_date_range) || !optional(r.orders_month) ||
        !range(r.date_range) || !optional(r.coverage.suggested_payments_end) ||
        !optional(r.coverage.suggested_payments_start) || !lines(r.fees) ||
        !lines(r.other_charges)) {
        return false;
    }
    for (const UnsettledOrder& o : r.leakage.unsettled_orders) {
        if (!text(o.order_id) || !text(o.sku) || !text(o.purchase_date) || !text(o.status)) {
            return false;
        }
    }
    for (const FeeOutlier& o : r.leakage.fee_outliers) {
        if (!text(o.order_id) || !text(o.sku)) return false;
    }
    for (const SkuRow& row : r.sku_breakdown) {
        if (!text(row.sku) || !text(row.product_name) || !text(row.asin)) return false;
    }
    for (const StateRow& row : r.state_breakdown) {
        if (!text(row.state)) return false;
    }
    for (const MultiSkuOrder& order : r.multi_sku_orders) {
        if (!text(order.order_id) || !text(order.status)) return false;
        for (const MultiSkuLine& line : order.lines) {
            if (!text(line.sku) || !text(line.product_name) || !text(line.asin)) return false;
        }
    }
    const FormatCheck& check = r.format_check;
    for (const FormatIssue& issue : check.missing_columns) {
        if (!text(issue.report) || !text(issue.column) || !text(issue.consequence)) return false;
    }
    for (const UnknownColumn& column : check.unknown_columns) {
        if (!text(column.report) || !text(column.column)) return false;
    }
    for (const UnrecognisedCharge& charge : check.unrecognised_charges) {
        if (!text(charge.row_type) || !text(charge.description)) return false;
    }
    for (const UnreadableValue& value : check.unreadable_values) {
        if (!text(value.report) || !text(value.column) || !text(value.first_text) ||
            !text(value.consequence)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Adds json_string_size for each text the report writes; the sum is returned as soon as it passes
// stop_after, so a result above stop_after is only a lower bound.
std::uint64_t report_text_json_bytes(const MarketplaceReport& report, std::uint64_t stop_after) {
    std::uint64_t bytes = 0;
    // A long text shared by many records is read once.
    std::unordered_map<const char*, std::pair<std::size_t, std::uint64_t>> long_texts;
    for_each_text(report, [&](std::string_view text) {
        // Short texts are measured each time they occur.
        if (text.size() < SharedText::kShareFrom) {
            bytes += json_string_size(text);
            return bytes <= stop_after;
        }
        // Long texts are keyed by where their bytes start, so text shared by many records is
        // scanned once; each later occurrence of the same start and length still adds the
        // remembered size, so a 10 kB text in 1000 rows is scanned once but counted 1000 times.
        auto [it, added] = long_texts.try_emplace(text.data(), text.size(), 0);
        if (added) {
            it->second.second = json_string_size(text);
        } else if (it->second.first != text.size()) {
            bytes += json_string_size(text);  // another text that starts at the same byte
            return bytes <= stop_after;
        }
        // Added for every occurrence, the first included.
        bytes += it->second.second;
        return bytes <= stop_after;
    });
    return bytes;
}

Result<std::string> marketplace_report_json(MarketplaceReport&& report, std::uint64_t budget) {
    // An escape takes at most six bytes for one of the text: a report whose texts are short
    // enough for that is within the budget without reading them.
    std::uint64_t texts = 0;
    std::uint64_t count = 0;
    for_each_text(report, [&](std::string_view text) {
        // The +2 counts the two quotes around each text, before any escaping.
        texts += text.size() + 2;
        ++count;
        return true;
    });
    // Only when the unescaped size exceeds a sixth of the budget are the texts scanned for their
    // exact escaped size; with a budget of 600 MB and 90 MB of texts the scan is skipped.
    if (texts > budget / 6) {
        texts = report_text_json_bytes(report, budget);
        // report_text_json_bytes stops once its sum passes the budget, so a result above it means
        // the texts alone do not fit.
        if (texts > budget) {
            // The report is moved into a local that is destroyed on return, so the caller's report
            // is consumed on this path as well.
            const MarketplaceReport discarded = std::move(report);
            return fail(std::string(kReportTooLargeMessage));
        }
    }
    const MarketplaceReport consumed = std::move(report);
    std::string out;
    // Room for the whole answer up front (no record writes more than 256 bytes besides each of
    // its texts): growing a buffer of hundreds of megabytes holds the old one and its copy at once.
    out.reserve(texts + 256 * count + 8192);
    serialize_marketplace_report(out, consumed);
    return out;
}

std::string serialize_report_preview(ReportPreview&& preview) {
    // Consumes the preview just as the report overload consumes its report; 128 bytes is a first
    // reservation that grows as needed.
    const ReportPreview consumed = std::move(preview);
    std::string out;
    out.reserve(128);
    serialize_report_preview(out, consumed);
    return out;
}

}  // namespace zt
