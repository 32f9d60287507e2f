#pragma once
// The Flipkart lists of the report: per-SKU rows, orders holding several SKUs, and orders that
// went out to the buyer but appear in no settlement report. Every order is classed by its first
// row in the orders sheet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.hpp"
#include "flipkart/orders_sheet.hpp"
#include "flipkart/settlement_sheet.hpp"

namespace zt {

// The orders side of one SKU.
struct SkuOrderTally {
    std::int64_t orders_total = 0;  // orders whose first row has this SKU
    std::int64_t orders_delivered = 0;
    std::int64_t orders_returned = 0;
    std::int64_t orders_rto = 0;
    std::int64_t orders_cancelled = 0;
    std::int64_t units_sold = 0;      // rows not cancelled
    std::int64_t units_kept = 0;      // rows delivered, in transit or pending
    std::int64_t units_returned = 0;  // rows returned or returned to origin
};

// The first orders row of a SKU, whatever its status.
struct SkuListing {
    SharedText product_title;
    SharedText fsn;
};

// The class of an order row, with the settlement reports' returns lifting it.
OrderStatusClass flipkart_row_class(const FlipkartOrder& row, const SettlementTotals& totals);

// One row per SKU of either side, sorted by SKU.
std::vector<SkuRow> build_flipkart_sku_rows(const std::vector<FlipkartOrder>& orders,
                                            const SettlementTotals& totals);

// Any of the three may be absent (null), giving zeros or empty texts.
SkuRow flipkart_sku_row(const SharedText& sku, const SkuOrderTally* tally,
                        const SkuSettlement* settlement, const SkuListing* listing);

// The orders with two or more distinct SKUs (the empty one counting), sorted by order id.
std::vector<MultiSkuOrder> build_flipkart_multi_sku_orders(const std::vector<FlipkartOrder>& orders,
                                                           const SettlementTotals& totals);

// One order's rows in sheet order; none unless they hold two or more distinct SKUs.
std::optional<MultiSkuOrder> flipkart_multi_sku_order(const SharedText& order_id,
                                                      const std::vector<const FlipkartOrder*>& rows,
                                                      const SettlementTotals& totals);

MultiSkuLine flipkart_multi_sku_line(const SharedText& sku, const FlipkartOrder& first_row,
                                     std::int64_t units);

// Orders whose first row that is not cancelled is returned, delivered or in transit (by its own
// status) and that no settlement report lists; sorted by order id.
std::vector<UnsettledOrder> build_flipkart_unsettled_orders(
    const std::vector<FlipkartOrder>& orders, const SettlementTotals& totals);

}  // namespace zt
