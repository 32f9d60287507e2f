/*
 * Works out the leakage and summary parts of the Amazon record from both readers' results. It
 * lists orders bought inside the payment window that never appear among the transactions, and
 * weight-handling charges far above their SKU's median. It counts orders placed before the first
 * payment, and builds the fee, other-charge, order-class and format-check summaries. Each function
 * returns one piece that assemble_amazon_report stores. amazon_format_check moves lists out of
 * both inputs, so it must run before anything that would need them.
 */
#include "parser/analysis.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "common/ordering.hpp"

namespace zt {

std::optional<DateTime> settlement_cutoff(const std::optional<DateTime>& last_payment_at) {
    if (!last_payment_at) return std::nullopt;
    // Orders bought after this cutoff may still be awaiting settlement, so they are not listed.
    return add_seconds(*last_payment_at, -kSettlementWindowSeconds);
}

std::optional<UnsettledOrder> unsettled_order_row(const OrderRow& row,
                                                  const TransactionTotals& payments,
                                                  const std::optional<DateTime>& cutoff,
                                                  const AmazonOrders& orders) {
    // Cancelled rows, rows without a purchase time, and runs with no payments are never listed.
    if (row.cancelled) return std::nullopt;
    if (!row.purchased_at || !payments.first_payment_at || !cutoff) return std::nullopt;
    const DateTime bought = *row.purchased_at;
    // Only orders bought on or after the first payment and no later than the cutoff qualify.
    if (bought < *payments.first_payment_at || *cutoff < bought) return std::nullopt;
    // Any transaction row bearing this order id counts as settlement.
    if (payments.order_ids_seen.contains(row.order_id)) return std::nullopt;

    UnsettledOrder entry;
    entry.order_id = SharedText(row.order_id);
    entry.sku = SharedText(row.sku);
    entry.purchase_date = format_date(bought);
    entry.status = SharedText(row.status);
    // "Not above 0" includes NaN, so the test is written the positive way round.
    if (row.item_price > 0.0) {
        entry.item_price = row.item_price;
        entry.price_is_estimated = false;
    } else {
        entry.item_price = 0.0;
        // When no usable price exists, the SKU's average is used: gross sales of 1000 over 4 units
        // gives 250. With no sales or zero units the price stays 0, and it is still marked as
        // estimated.
        auto sales = orders.sku_sales.find(row.sku);
        if (sales != orders.sku_sales.end() && sales->second.units_sold > 0) {
            entry.item_price =
                sales->second.gross_item_sales / static_cast<double>(sales->second.units_sold);
        }
        entry.price_is_estimated = true;
    }
    return entry;
}

std::vector<UnsettledOrder> unsettled_orders(const AmazonOrders& orders,
                                             const TransactionTotals& payments,
                                             const std::optional<DateTime>& cutoff) {
    std::vector<UnsettledOrder> out;
    // Without a cutoff or a first payment no row can qualify, so the loop is skipped.
    if (!cutoff || !payments.first_payment_at) return out;
    // Each line's id is looked up among the settled ones; the slots of the lines a few ahead are
    // fetched meanwhile, so that the look-ups wait for memory side by side.
    constexpr std::size_t kAhead = 16;
    const std::vector<OrderRow>& rows = orders.order_rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The last kAhead rows get no prefetch; prefetching changes only timing, never the result.
        if (i + kAhead < rows.size()) {
            payments.order_ids_seen.prefetch(text_hash(rows[i + kAhead].order_id));
        }
        if (auto entry = unsettled_order_row(rows[i], payments, cutoff, orders)) {
            out.push_back(std::move(*entry));
        }
    }
    // The most valuable unsettled orders come first.
    sort_unsettled_orders_by_price_desc(out);
    return out;
}

std::vector<FeeOutlier> fee_outliers(const std::vector<WeightHandlingCharge>& charges) {
    // Charge positions per SKU, SKUs in order of first appearance.
    TextMap<std::size_t> group_of;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < charges.size(); ++i) {
        // A new SKU gets the next group index, and a repeated SKU gets back its existing group.
        auto [it, inserted] = group_of.try_emplace(charges[i].sku, groups.size());
        if (inserted) groups.emplace_back();
        groups[it->second].push_back(i);
    }

    std::vector<FeeOutlier> out;
    std::vector<double> fees;
    for (const std::vector<std::size_t>& group : groups) {
        // SKUs with fewer than kFeeOutlierMinCharges charges are never judged.
        if (group.size() < kFeeOutlierMinCharges) continue;
        fees.clear();
        for (std::size_t i : group) fees.push_back(charges[i].fee);
        sort_fees_ascending(fees);
        // The element at index size/2 of the sorted fees is the upper middle for even counts: for
        // fees 10, 12, 14 and 40, typical is 14.
        const double typical = fees[fees.size() / 2];
        // A zero, negative or NaN median gives no usable bound, so the SKU is skipped.
        if (!(typical > 0.0)) continue;
        const double threshold = typical * kFeeOutlierFactor;
        for (std::size_t i : group) {
            const WeightHandlingCharge& charge = charges[i];
            // Only fees strictly above the threshold count; with typical 14, a fee of 40 records
            // an excess of 26.
            if (!(charge.fee > threshold)) continue;
            out.push_back(FeeOutlier{SharedText(charge.order_id), SharedText(charge.sku),
                                     charge.fee, typical, charge.fee - typical});
        }
    }
    // Largest excess first; before this, outliers are grouped by SKU in charge order.
    sort_fee_outliers_by_excess_desc(out);
    return out;
}

std::uint64_t count_orders_before_payments(const std::vector<OrderRow>& order_rows,
                                           const DateTime& first_payment_at,
                                           const TextSet& order_ids_seen) {
    // Orders are collected by id, so an order with several lines counts once.
    TextSet counted;
    for (const OrderRow& row : order_rows) {
        if (row.cancelled || !row.purchased_at) continue;
        // Only the date parts are compared, so an order bought on the day of the first payment, at
        // any hour, is not counted.
        if (!((*row.purchased_at).date < first_payment_at.date)) continue;
        if (order_ids_seen.contains(row.order_id)) continue;
        counted.insert(row.order_id);
    }
    return counted.size();
}

ChargeSummary amazon_fee_summary(const TransactionTotals& payments) {
    std::vector<ResultLine> lines;
    // Room for exactly the six lines pushed below.
    lines.reserve(6);
    lines.push_back(
        result_line("selling_fees", "Selling fees (referral + closing)", payments.selling_fees));
    lines.push_back(result_line("fba_fees", "FBA fees", payments.fba_fees));
    lines.push_back(result_line("other_transaction_fees", "Other transaction fees",
                                payments.other_transaction_fees));
    lines.push_back(result_line("other_adjustments", "Other adjustments", payments.other_fees));
    lines.push_back(of_which_line("weight_handling_fees", "of which weight handling",
                                  payments.weight_handling_fees));
    lines.push_back(of_which_line("cancellation_charges", "of which cancellations",
                                  payments.cancellation_charges));
    return charge_summary(std::move(lines));
}

ChargeSummary amazon_other_charges(const TransactionTotals& payments) {
    std::vector<std::string> keys;
    keys.reserve(payments.account_charges.size());
    // The keys are copied out and sorted, so the lines follow sort_charge_category_keys rather
    // than the map's order.
    for (const auto& [key, amount] : payments.account_charges) keys.emplace_back(key);
    sort_charge_category_keys(keys);

    std::vector<ResultLine> lines;
    for (const std::string& key : keys) {
        // find always succeeds because each key came from this same map.
        const double amount = payments.account_charges.find(key)->second;
        // Amounts that charge_is_material rejects produce no line.
        if (charge_is_material(amount)) lines.push_back(account_charge_line(key, amount));
    }
    return charge_summary(std::move(lines));
}

OrderCounts count_order_classes(const TextMap<OrderStatusClass>& classes) {
    OrderCounts counts;
    // Every classified order counts toward total, and the switch adds each one to exactly one
    // class.
    counts.total = classes.size();
    for (const auto& [id, cls] : classes) {
        switch (cls) {
            case OrderStatusClass::cancelled:
                ++counts.cancelled;
                break;
            case OrderStatusClass::rto:
                ++counts.rto;
                break;
            case OrderStatusClass::returned:
                ++counts.returned;
                break;
            case OrderStatusClass::delivered:
                ++counts.delivered;
                break;
            case OrderStatusClass::inTransit:
                ++counts.in_transit;
                break;
            case OrderStatusClass::pending:
                ++counts.pending;
                break;
            case OrderStatusClass::other:
                ++counts.other;
                break;
        }
    }
    finalise_order_counts(counts);
    return counts;
}

FormatCheck amazon_format_check(AmazonOrders& orders, TransactionTotals& payments) {
    // The orders report's entries come first and the transaction report's follow; the moved-from
    // lists in both inputs are no longer used.
    std::vector<FormatIssue> missing = std::move(orders.missing_columns);
    for (FormatIssue& issue : payments.missing_columns) missing.push_back(std::move(issue));
    std::vector<UnknownColumn> unknown = std::move(orders.unknown_columns);
    for (UnknownColumn& column : payments.unknown_columns) unknown.push_back(std::move(column));

    std::vector<UnrecognisedCharge> charges;
    charges.reserve(payments.unrecognised_charges.size());
    for (const auto& [key, tally] : payments.unrecognised_charges) {
        // Row type and description are copied into owned strings from the tally key.
        charges.push_back(UnrecognisedCharge{
            std::string(key.row_type), std::string(key.description), tally.rows, tally.amount});
    }
    // The tally map's order changes from run to run; settle it first so that charges of equal
    // amount come out the same way every time.
    std::sort(charges.begin(), charges.end(), [](const auto& a, const auto& b) {
        if (a.row_type != b.row_type) return text_less(a.row_type, b.row_type);
        return text_less(a.description, b.description);
    });
    std::vector<UnreadableValue> unreadable = std::move(orders.unreadable_values);
    for (UnreadableValue& value : payments.unreadable_values)
        unreadable.push_back(std::move(value));
    return build_format_check(std::move(missing), std::move(unknown), std::move(charges),
                              std::move(unreadable));
}

double sum_item_prices(const std::vector<UnsettledOrder>& orders) {
    // Starting at -0.0 keeps every sum exact: -0.0 plus any x gives x, +0.0 included, and an empty
    // list gives -0.0.
    double sum = -0.0;
    for (const UnsettledOrder& order : orders) sum += order.item_price;
    return sum;
}

double sum_excess(const std::vector<FeeOutlier>& outliers) {
    double sum = -0.0;
    for (const FeeOutlier& outlier : outliers) sum += outlier.excess;
    return sum;
}

}  // namespace zt
