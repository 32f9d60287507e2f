/*
 * Builds the per-SKU rows, the orders holding several SKUs and the unsettled orders from the
 * orders-sheet rows and the summed settlement reports. Every builder walks the rows in sheet order
 * and treats the first row of each order id as the order. The maps are keyed by string_views into
 * the rows and the totals, so neither input may change while a builder runs. Counts are added with
 * saturating_add rather than plain +, and each list is sorted before it is returned.
 */
#include "flipkart/breakdowns.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/ordering.hpp"
#include "common/saturating.hpp"

namespace zt {
namespace {

using ViewSet = std::unordered_set<std::string_view>;

template <class T>
using ViewMap = std::unordered_map<std::string_view, T>;

// In-place saturating sum used for every count and unit total here.
void add(std::int64_t& sum, std::int64_t units) {
    sum = saturating_add(sum, units);
}

}  // namespace

// An order id listed among the settlement returns is passed as returned, so the settlement side
// can lift the sheet status.
OrderStatusClass flipkart_row_class(const FlipkartOrder& row, const SettlementTotals& totals) {
    const bool returned = totals.returned_order_ids.find(std::string_view(row.order_id)) !=
                          totals.returned_order_ids.end();
    return flipkart_status_class(row.status, returned);
}

std::vector<SkuRow> build_flipkart_sku_rows(const std::vector<FlipkartOrder>& orders,
                                            const SettlementTotals& totals) {
    ViewMap<SkuOrderTally> tallies;
    ViewMap<SkuListing> listings;
    std::vector<const SharedText*> skus;  // first-seen order: orders side, then settlement side
    ViewSet orders_seen;
    orders_seen.reserve(orders.size());
    for (const FlipkartOrder& row : orders) {
        const OrderStatusClass cls = flipkart_row_class(row, totals);
        // Only the first row of an order id adds to the order counts, and only under that row's
        // SKU. For order 7 with rows A (2 units) then B (1 unit), A gets orders_total 1 and 2
        // units, while B gets orders_total 0 and 1 unit.
        const bool first_of_order = orders_seen.insert(row.order_id).second;
        // The listing is recorded before the empty-SKU skip, so an empty SKU that reaches a row
        // through the settlement side still gets a title and FSN.
        if (listings.find(row.sku) == listings.end()) {
            listings.emplace(row.sku, SkuListing{row.product_title, row.fsn});
        }
        if (row.sku.empty()) continue;
        auto [it, added] = tallies.try_emplace(row.sku);
        if (added) skus.push_back(&row.sku);
        SkuOrderTally& t = it->second;
        if (first_of_order) {
            add(t.orders_total, 1);
            if (cls == OrderStatusClass::cancelled) add(t.orders_cancelled, 1);
            if (cls == OrderStatusClass::rto) add(t.orders_rto, 1);
            if (cls == OrderStatusClass::returned) add(t.orders_returned, 1);
            if (cls == OrderStatusClass::delivered) add(t.orders_delivered, 1);
        }
        // Units sold follow the row's own cancelled flag, not its class.
        if (!row.cancelled) add(t.units_sold, row.quantity);
        // A row whose class is cancelled or other adds to neither units_returned nor units_kept.
        if (cls == OrderStatusClass::rto || cls == OrderStatusClass::returned) {
            add(t.units_returned, row.quantity);
        }
        if (cls == OrderStatusClass::delivered || cls == OrderStatusClass::inTransit ||
            cls == OrderStatusClass::pending) {
            add(t.units_kept, row.quantity);
        }
    }
    // SKUs found only in the settlement totals come after the orders side, in map order. The sort
    // below makes the final order independent of this.
    for (const auto& [sku, settlement] : totals.sku_totals) {
        if (tallies.find(sku) == tallies.end()) skus.push_back(&sku);
    }

    std::vector<SkuRow> rows;
    rows.reserve(skus.size());
    for (const SharedText* sku : skus) {
        // A SKU may be missing from any of the three maps; each missing one is passed as null.
        auto tally = tallies.find(*sku);
        auto settlement = totals.sku_totals.find(sku->view());
        auto listing = listings.find(*sku);
        rows.push_back(
            flipkart_sku_row(*sku, tally == tallies.end() ? nullptr : &tally->second,
                             settlement == totals.sku_totals.end() ? nullptr : &settlement->second,
                             listing == listings.end() ? nullptr : &listing->second));
    }
    sort_sku_rows_by_sku(rows);
    return rows;
}

SkuRow flipkart_sku_row(const SharedText& sku, const SkuOrderTally* tally,
                        const SkuSettlement* settlement, const SkuListing* listing) {
    // Copies of default-built values stand in for absent inputs, so their fields read as zero.
    const SkuOrderTally t = tally ? *tally : SkuOrderTally{};
    const SkuSettlement s = settlement ? *settlement : SkuSettlement{};
    SkuRow row;
    row.sku = sku;
    if (listing) {
        row.product_name = listing->product_title;
        row.asin = listing->fsn;
    }
    row.units_sold = t.units_sold;
    // Gross and net product sales both start from the settlement sale amount.
    row.gross_item_sales = s.sale_amount;
    row.net_product_sales = s.sale_amount;
    row.attributed_fees = s.fee_sum;
    row.units_refunded = s.units_refunded;
    row.refund_amount = s.refund_amount;
    row.orders_total = t.orders_total;
    row.orders_delivered = t.orders_delivered;
    row.orders_returned = t.orders_returned;
    row.orders_rto = t.orders_rto;
    row.orders_cancelled = t.orders_cancelled;
    row.units_kept = t.units_kept;
    row.units_returned = t.units_returned;
    finalise_sku_row(row);
    return row;
}

std::vector<MultiSkuOrder> build_flipkart_multi_sku_orders(const std::vector<FlipkartOrder>& orders,
                                                           const SettlementTotals& totals) {
    // group_of maps an order id to its index in groups, so groups keep first-seen order and each
    // group keeps sheet order.
    ViewMap<std::size_t> group_of;
    group_of.reserve(orders.size());
    std::vector<std::vector<const FlipkartOrder*>> groups;
    for (const FlipkartOrder& row : orders) {
        auto [it, added] = group_of.try_emplace(row.order_id, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(&row);
    }
    std::vector<MultiSkuOrder> result;
    for (const auto& rows : groups) {
        // front() always has a row, because a group is only created together with the row that is
        // pushed into it.
        auto order = flipkart_multi_sku_order(rows.front()->order_id, rows, totals);
        if (order) result.push_back(std::move(*order));
    }
    sort_multi_sku_orders_by_order_id(result);
    return result;
}

std::optional<MultiSkuOrder> flipkart_multi_sku_order(const SharedText& order_id,
                                                      const std::vector<const FlipkartOrder*>& rows,
                                                      const SettlementTotals& totals) {
    struct SkuUnits {
        const FlipkartOrder* first_row;
        std::int64_t units;
    };
    // An order usually holds a few SKUs, found by a scan; a long one gets an index.
    constexpr std::size_t kScanLimit = 16;
    std::vector<std::pair<const SharedText*, SkuUnits>> skus;
    ViewMap<std::size_t> position;
    for (const FlipkartOrder* row : rows) {
        std::size_t at = skus.size();
        if (skus.size() <= kScanLimit) {
            for (std::size_t i = 0; i < skus.size(); ++i) {
                if (skus[i].first->view() == row->sku.view()) {
                    at = i;
                    break;
                }
            }
        } else {
            if (position.empty()) {
                for (std::size_t i = 0; i < skus.size(); ++i) position.emplace(*skus[i].first, i);
            }
            auto found = position.find(row->sku);
            if (found != position.end()) at = found->second;
        }
        // A repeated SKU only adds units, and the line keeps the title and FSN of its first row.
        if (at < skus.size()) {
            add(skus[at].second.units, row->quantity);
            continue;
        }
        if (!position.empty()) position.emplace(row->sku, skus.size());
        skus.push_back({&row->sku, SkuUnits{row, row->quantity}});
    }
    // Orders with one distinct SKU give nothing. An empty SKU counts as distinct from the others.
    if (skus.size() < 2) return std::nullopt;

    MultiSkuOrder order;
    order.order_id = order_id;
    order.status = rows.front()->status;
    // An order missing from the settlement map gets 0.0.
    auto settled = totals.order_settlement.find(order_id.view());
    order.settlement = settled == totals.order_settlement.end() ? 0.0 : settled->second;
    order.lines.reserve(skus.size());
    for (const auto& [sku, units] : skus) {
        order.lines.push_back(flipkart_multi_sku_line(*sku, *units.first_row, units.units));
    }
    sort_multi_sku_lines_by_sku(order.lines);
    return order;
}

MultiSkuLine flipkart_multi_sku_line(const SharedText& sku, const FlipkartOrder& first_row,
                                     std::int64_t units) {
    return MultiSkuLine{sku, first_row.product_title, first_row.fsn, units};
}

std::vector<UnsettledOrder> build_flipkart_unsettled_orders(
    const std::vector<FlipkartOrder>& orders, const SettlementTotals& totals) {
    std::vector<UnsettledOrder> result;
    ViewSet taken;
    taken.reserve(orders.size());
    for (const FlipkartOrder& row : orders) {
        // Cancelled rows are skipped before the order id is taken, so the first row that is not
        // cancelled speaks for the order.
        if (row.cancelled) continue;
        if (!taken.insert(row.order_id).second) continue;
        if (totals.settlement_order_ids.find(std::string_view(row.order_id)) !=
            totals.settlement_order_ids.end()) {
            continue;
        }
        // false is passed, so only the sheet status decides here.
        const OrderStatusClass cls = flipkart_status_class(row.status, false);
        if (cls != OrderStatusClass::returned && cls != OrderStatusClass::delivered &&
            cls != OrderStatusClass::inTransit) {
            continue;
        }
        UnsettledOrder unsettled;
        unsettled.order_id = row.order_id;
        unsettled.sku = row.sku;
        unsettled.purchase_date = row.date ? format_date(*row.date) : std::string();
        unsettled.status = row.status;
        // No price is looked up: item_price is left at 0.0 and marked as not estimated.
        unsettled.item_price = 0.0;
        unsettled.price_is_estimated = false;
        result.push_back(std::move(unsettled));
    }
    sort_unsettled_orders_by_order_id(result);
    return result;
}

}  // namespace zt
