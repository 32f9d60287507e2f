#pragma once
// The Amazon "All Orders" report (tab-separated) read into order lines, per-SKU sales and the
// order ids and months the transaction report is scoped by.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.hpp"
#include "common/date_time.hpp"
#include "common/parse.hpp"
#include "common/report.hpp"
#include "common/result.hpp"
#include "parser/month_counts.hpp"
#include "parser/text_pool.hpp"

namespace zt {

// One kept record of the report (a line of an order). Every view points into the `texts` pool of
// the `AmazonOrders` that holds the row.
struct OrderRow {
    std::string_view order_id;      // never empty
    std::string_view sku;           // never empty
    std::string_view status;        // as written, trimmed
    std::string_view state;         // canonical state name, "Unknown" when empty
    std::string_view product_name;  // may be empty
    std::string_view asin;          // may be empty
    double item_price = 0.0;
    std::int64_t quantity = 0;
    std::optional<DateTime> purchased_at;
    bool cancelled = false;  // is_cancelled_status(status)
};

// Over the non-cancelled records of one SKU, an empty order id included.
struct SkuSales {
    std::int64_t units_sold = 0;
    double gross_item_sales = 0.0;  // sum of item price minus item tax
};

// The reader's result. The views in every member point into `texts`, which copies share, so a
// copy or a moved-to record keeps them valid.
struct AmazonOrders {
    std::shared_ptr<TextPool> texts = std::make_shared<TextPool>();
    std::vector<OrderRow> order_rows;  // file order
    std::vector<FormatIssue> missing_columns;
    std::vector<UnknownColumn> unknown_columns;
    TextMap<SkuSales> sku_sales;
    TextSet counted_order_ids;               // ids of kept, non-cancelled records
    MonthCounts month_counts;                // "%Y-%m" -> dated records
    TextMap<std::string_view> first_status;  // id -> status of the first record carrying it
    std::optional<DateTime> first_order_at;
    std::optional<DateTime> last_order_at;
};

// Reads the orders report at `path` record by record (memory grows with orders and SKUs, never
// with the file). Fails with the CSV reader's text (open, header, or any record: nothing read so
// far is kept) or with the missing-column sentence for "an Amazon" "orders report". Bad values
// never fail: unreadable quantity 0, amount 0.0, date absent. `chunk_size` is the bytes asked of
// the file per read; every size gives the same answer.
Result<AmazonOrders> read_amazon_orders(const std::string& path,
                                        std::size_t chunk_size = CsvOptions{}.chunk_size);

// The same over report text already in memory (tests and fuzzing); same answers as the file.
Result<AmazonOrders> read_amazon_orders_text(std::string_view text);

// Records in `bytes` of report when `sample_records` records took `sample_bytes`, with a quarter to
// spare (0 without a sample): what the readers reserve room for.
std::size_t estimated_records(std::uint64_t bytes, std::uint64_t sample_bytes,
                              std::uint64_t sample_records);

// Every id of `first_status` with `status_class(status, id in refunded_order_ids)`.
TextMap<OrderStatusClass> classify_order_statuses(const TextMap<std::string_view>& first_status,
                                                  const TextSet& refunded_order_ids);

}  // namespace zt
