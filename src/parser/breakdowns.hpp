#pragma once
// The Amazon month broken down per SKU, per buyer state and into orders of several SKUs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/parse.hpp"
#include "common/report.hpp"
#include "parser/orders_report.hpp"
#include "parser/text_pool.hpp"
#include "parser/transactions_report.hpp"

namespace zt {

// Order outcomes of one SKU, each order counted once however many of its lines hold the SKU.
// orders_delivered takes every class but returned, rto and cancelled.
struct SkuOrderStats {
    std::int64_t orders_total = 0;
    std::int64_t orders_delivered = 0;
    std::int64_t orders_returned = 0;
    std::int64_t orders_rto = 0;
    std::int64_t orders_cancelled = 0;
    std::int64_t units_kept = 0;
    std::int64_t units_returned = 0;
};

// Product name and ASIN of the SKU's first line in the file (a cancelled line too).
struct SkuInfo {
    std::string_view product_name;
    std::string_view asin;
};

// Orders of one state key (letters and digits of the name, upper-cased), with the canonical names
// they were written under.
struct StateTally {
    std::map<std::string_view, std::uint64_t> names;
    std::int64_t orders_total = 0;
    std::int64_t delivered = 0;  // every class but returned, rto and cancelled
    std::int64_t returned = 0;
    std::int64_t rto = 0;
    std::int64_t cancelled = 0;
};

// The lines of one order in file order, and the status of its first line.
struct OrderGroup {
    std::vector<const OrderRow*> rows;
    std::string_view status;
};

// The name written most often; of equal counts the shorter; of equal counts and lengths the
// smaller in byte order. None for an empty map.
std::optional<std::string_view> most_frequent(
    const std::map<std::string_view, std::uint64_t>& names);

// The state row of one tally ("Unknown" when it holds no name), with its return rate.
StateRow state_breakdown_row(const StateTally& tally);

// The order's record when its lines hold two or more distinct SKUs: one line per SKU with the
// summed quantity, sorted by SKU, and the order's settlement (0.0 when the transaction report
// counted none of its rows).
std::optional<MultiSkuOrder> build_multi_sku_order(std::string_view order_id,
                                                   const OrderGroup& group,
                                                   const TextMap<double>& settlement_by_order);

// One SKU's row; any of the four sources may be absent (null), giving zeros and empty texts.
SkuRow amazon_sku_row(std::string_view sku, const SkuSales* sales,
                      const SkuTransactionTotals* totals, const SkuOrderStats* stats,
                      const SkuInfo* info);

struct AmazonBreakdowns {
    std::vector<SkuRow> sku_rows;                 // sorted by SKU
    std::vector<StateRow> state_rows;             // most orders first, then by name
    std::vector<MultiSkuOrder> multi_sku_orders;  // largest settlement first, then by order id
};

// All three lists from the orders, the payments and the class of every order id.
AmazonBreakdowns build_amazon_breakdowns(const AmazonOrders& orders,
                                         const TransactionTotals& payments,
                                         const TextMap<OrderStatusClass>& classes);

// The key that groups state names: TAMIL NADU and TAMILNADU share TAMILNADU.
std::string state_key(std::string_view state);

}  // namespace zt
