/*
 * Implements the report's list orders as comparators handed to stable_sort_entries, which sorts
 * each vector in place. Text keys go through text_less, and most double keys go through
 * f64_less_ascending or f64_less_descending.
 */
#include "common/ordering.hpp"

#include <cmath>

namespace zt {

// A NaN a comes before nothing, and a NaN b comes after any number. Two NaNs therefore compare
// false both ways and tie, which keeps the relation a strict weak order.
bool f64_less_ascending(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool f64_less_descending(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}

void sort_sku_rows_by_sku(std::vector<SkuRow>& rows) {
    stable_sort_entries(rows,
                        [](const SkuRow& a, const SkuRow& b) { return text_less(a.sku, b.sku); });
}

void sort_state_rows_by_orders_desc(std::vector<StateRow>& rows) {
    stable_sort_entries(rows, [](const StateRow& a, const StateRow& b) {
        // Larger totals come first, and equal totals fall back to the state text: 12 "A", 12 "B",
        // then 5 "C".
        if (a.orders_total != b.orders_total) return a.orders_total > b.orders_total;
        return text_less(a.state, b.state);
    });
}

void sort_multi_sku_orders_by_settlement_desc(std::vector<MultiSkuOrder>& orders) {
    // Plain comparisons here: a NaN settlement ties with everything, so such a pair goes by
    // order id. The sort stays safe with that inconsistent order and keeps every entry.
    stable_sort_entries(orders, [](const MultiSkuOrder& a, const MultiSkuOrder& b) {
        // Two strict comparisons are used, so equal settlements fall through to the order id
        // rather than counting as ordered.
        if (a.settlement > b.settlement) return true;
        if (b.settlement > a.settlement) return false;
        return text_less(a.order_id, b.order_id);
    });
}

void sort_multi_sku_orders_by_order_id(std::vector<MultiSkuOrder>& orders) {
    stable_sort_entries(orders, [](const MultiSkuOrder& a, const MultiSkuOrder& b) {
        return text_less(a.order_id, b.order_id);
    });
}

void sort_multi_sku_lines_by_sku(std::vector<MultiSkuLine>& lines) {
    stable_sort_entries(lines, [](const MultiSkuLine& a, const MultiSkuLine& b) {
        return text_less(a.sku, b.sku);
    });
}

void sort_unsettled_orders_by_price_desc(std::vector<UnsettledOrder>& orders) {
    stable_sort_entries(orders, [](const UnsettledOrder& a, const UnsettledOrder& b) {
        return f64_less_descending(a.item_price, b.item_price);
    });
}

void sort_unsettled_orders_by_order_id(std::vector<UnsettledOrder>& orders) {
    stable_sort_entries(orders, [](const UnsettledOrder& a, const UnsettledOrder& b) {
        return text_less(a.order_id, b.order_id);
    });
}

void sort_fee_outliers_by_excess_desc(std::vector<FeeOutlier>& outliers) {
    stable_sort_entries(outliers, [](const FeeOutlier& a, const FeeOutlier& b) {
        return f64_less_descending(a.excess, b.excess);
    });
}

void sort_unrecognised_charges_by_amount_desc(std::vector<UnrecognisedCharge>& charges) {
    stable_sort_entries(charges, [](const UnrecognisedCharge& a, const UnrecognisedCharge& b) {
        // Charges are compared by magnitude, so -50 comes before 20. A NaN amount stays NaN under
        // fabs and goes last.
        return f64_less_descending(std::fabs(a.amount), std::fabs(b.amount));
    });
}

void sort_unknown_columns_by_column(std::vector<UnknownColumn>& columns) {
    stable_sort_entries(columns, [](const UnknownColumn& a, const UnknownColumn& b) {
        return text_less(a.column, b.column);
    });
}

void sort_charge_category_keys(std::vector<std::string>& keys) {
    stable_sort_entries(keys,
                        [](const std::string& a, const std::string& b) { return text_less(a, b); });
}

void sort_fees_ascending(std::vector<double>& fees) {
    // For example, fees 7.5, NaN and 2 end up as 2, 7.5, NaN.
    stable_sort_entries(fees, [](double a, double b) { return f64_less_ascending(a, b); });
}

}  // namespace zt
