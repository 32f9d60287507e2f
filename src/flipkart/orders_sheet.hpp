#pragma once
// The Flipkart orders workbook: the sheet "Orders", one row per order item under a header row
// that may stand below title rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/date_time.hpp"
#include "common/header.hpp"
#include "common/parse.hpp"
#include "common/result.hpp"
#include "common/shared_text.hpp"
#include "common/text_grid.hpp"

namespace zt {

// Texts of a sheet are shared, not copied: a long cell text that many rows name is held once.
using FlipkartTextSet = std::unordered_set<SharedText, SharedTextHash, std::equal_to<>>;
using FlipkartMonthCounts =
    std::unordered_map<std::string, std::uint64_t, HeaderKeyHash, std::equal_to<>>;

// One order item (one sheet row).
struct FlipkartOrder {
    SharedText order_id;  // never empty
    SharedText sku;
    SharedText fsn;
    SharedText product_title;
    SharedText status;  // as written in the sheet
    std::optional<DateTime> date;
    std::int64_t quantity = 1;  // at least 1
    bool cancelled = false;     // is_cancelled_status(status)
};

struct FlipkartOrderSheet {
    std::vector<FlipkartOrder> orders;  // sheet order
    FlipkartTextSet active_order_ids;   // ids with at least one row not cancelled
    FlipkartMonthCounts month_counts;   // "%Y-%m" of every dated row -> rows
    std::optional<DateTime> first_date;
    std::optional<DateTime> last_date;
};

// A quantity cell's amount as units: truncated toward zero, at least 1 (also for NaN), and the
// i64 maximum for anything at or beyond 2^63.
std::int64_t flipkart_quantity(double amount);

// Reads the rows below the first row naming "order_id", "order_item_status" and "sku"; rows
// without an order id are left out. Fails only when no such header row exists, with the
// header-row text of find_header_row.
Result<FlipkartOrderSheet> read_flipkart_orders(const TextGrid& grid);

// Classifies a Flipkart order-item status (lower-cased, '_' read as a blank) by the first rule
// that holds: cancel; courier return, rto; the `returned` flag or return; delivered, completed;
// ready to ship, approved, pending; shipped, dispatch, transit; else `other`.
OrderStatusClass flipkart_status_class(std::string_view status, bool returned);

// The order rows (cancelled ones included) of the sheet "Orders" of the workbook at `path`.
// Workbook and header-row failures are answered unchanged.
Result<std::uint64_t> count_flipkart_orders_rows(const std::string& path);

}  // namespace zt
