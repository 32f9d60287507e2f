#pragma once
// The fixed orders of the report's lists. Every sort is stable: entries that compare equal keep
// the order the producer built them in.
//
// Texts compare as unsigned bytes, a prefix first ("SKU-10" < "SKU-9" < "sku-1"). f64 keys compare
// as plain IEEE values, with one addition so that a NaN key still gives a consistent order: NaN
// keys sort after every number, ascending or descending, and tie among themselves. -0.0 == 0.0.
// Multi-SKU orders by settlement are the exception: there a NaN ties with every settlement and
// the pair goes by order id.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/report.hpp"

namespace zt {

// Stable sort by `less`, which must be a strict weak order. Up to 20 entries by insertion in
// place, longer lists by a bottom-up merge through one scratch buffer; whole entries are moved.
template <class T, class Less>
void stable_sort_entries(std::vector<T>& items, Less less) {
    constexpr std::size_t kRun = 20;
    const std::size_t n = items.size();
    if (n < 2) return;
    auto insertion = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from + 1; i < to; ++i) {
            if (!less(items[i], items[i - 1])) continue;
            T moving = std::move(items[i]);
            std::size_t j = i;
            do {
                items[j] = std::move(items[j - 1]);
                --j;
            } while (j > from && less(moving, items[j - 1]));
            items[j] = std::move(moving);
        }
    };
    for (std::size_t from = 0; from < n; from += kRun) insertion(from, std::min(from + kRun, n));
    if (n <= kRun) return;

    std::vector<T> scratch(n);
    std::vector<T>* src = &items;
    std::vector<T>* dst = &scratch;
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t a = lo;
            std::size_t b = mid;
            std::size_t k = lo;
            // Taking from the right run only when strictly less keeps equal entries in order.
            while (a < mid && b < hi) {
                if (less((*src)[b], (*src)[a])) {
                    (*dst)[k++] = std::move((*src)[b++]);
                } else {
                    (*dst)[k++] = std::move((*src)[a++]);
                }
            }
            while (a < mid) (*dst)[k++] = std::move((*src)[a++]);
            while (b < hi) (*dst)[k++] = std::move((*src)[b++]);
        }
        std::swap(src, dst);
    }
    if (src != &items) {
        for (std::size_t i = 0; i < n; ++i) items[i] = std::move((*src)[i]);
    }
}

// Comparison rules shared by the comparators.
inline bool text_less(std::string_view a, std::string_view b) {
    return a.compare(b) < 0;  // char_traits<char> compares as unsigned char
}
bool f64_less_ascending(double a, double b);   // a before b, NaN after every number
bool f64_less_descending(double a, double b);  // a before b, NaN after every number

// skuBreakdown: sku ascending.
void sort_sku_rows_by_sku(std::vector<SkuRow>& rows);
// stateBreakdown: ordersTotal descending, then state ascending.
void sort_state_rows_by_orders_desc(std::vector<StateRow>& rows);
// multiSkuOrders (Amazon): settlement descending, then orderId ascending.
void sort_multi_sku_orders_by_settlement_desc(std::vector<MultiSkuOrder>& orders);
// multiSkuOrders (Flipkart): orderId ascending.
void sort_multi_sku_orders_by_order_id(std::vector<MultiSkuOrder>& orders);
// lines of one MultiSkuOrder: sku ascending.
void sort_multi_sku_lines_by_sku(std::vector<MultiSkuLine>& lines);
// unsettledOrders (Amazon): itemPrice descending, ties in input order.
void sort_unsettled_orders_by_price_desc(std::vector<UnsettledOrder>& orders);
// unsettledOrders (Flipkart): orderId ascending.
void sort_unsettled_orders_by_order_id(std::vector<UnsettledOrder>& orders);
// feeOutliers: excess descending, ties in input order.
void sort_fee_outliers_by_excess_desc(std::vector<FeeOutlier>& outliers);
// unrecognisedCharges: |amount| descending, ties in input order.
void sort_unrecognised_charges_by_amount_desc(std::vector<UnrecognisedCharge>& charges);
// unknownColumns of one report: column ascending.
void sort_unknown_columns_by_column(std::vector<UnknownColumn>& columns);
// Account-charge category keys: ascending.
void sort_charge_category_keys(std::vector<std::string>& keys);
// The fees of one SKU: ascending.
void sort_fees_ascending(std::vector<double>& fees);

}  // namespace zt
