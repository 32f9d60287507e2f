#pragma once
// The Amazon "All Orders" report (tab-separated) read into order lines, per-SKU sales and the
// order ids and months the transaction report is scoped by.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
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

// A view in 12 bytes rather than 16: a row holds six, and a month's million rows are written into
// fresh memory, which is what their reading costs. Texts of 4 GiB and more are refused
// (std::length_error) rather than cut.
class __attribute__((packed, aligned(4))) RowText {
public:
    constexpr RowText() = default;
    RowText(std::string_view text) : data_(text.data()), size_(narrow(text.size())) {}
    RowText(const char* text) : RowText(std::string_view(text)) {}

    operator std::string_view() const { return {data_, size_}; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t find(std::string_view part) const { return std::string_view(*this).find(part); }

    friend bool operator==(RowText a, RowText b) {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator==(RowText a, std::string_view b) { return std::string_view(a) == b; }
    friend bool operator==(RowText a, const char* b) {
        return std::string_view(a) == std::string_view(b);
    }

private:
    static std::uint32_t narrow(std::size_t size) {
        if (size > UINT32_MAX) throw std::length_error("text too long for an order row");
        return static_cast<std::uint32_t>(size);
    }

    const char* data_ = nullptr;
    std::uint32_t size_ = 0;
};

// A purchase date in 12 bytes rather than 32. Every time the date reader gives (below a day, a
// fraction below 2 s) is kept exactly; other times are refused (std::out_of_range).
class RowDate {
public:
    constexpr RowDate() = default;
    RowDate(std::nullopt_t) {}
    RowDate(const std::optional<DateTime>& value) {
        if (!value) return;
        date_ = value->date;
        if (value->time.count() < 0 || value->time.count() > INT32_MAX ||
            value->fraction.count() < 0 || value->fraction.count() > INT32_MAX) {
            throw std::out_of_range("time of day out of range for an order row");
        }
        seconds_ = static_cast<std::int32_t>(value->time.count());
        nanos_ = static_cast<std::int32_t>(value->fraction.count());
    }
    RowDate(const DateTime& value) : RowDate(std::optional<DateTime>(value)) {}

    bool has_value() const { return nanos_ >= 0; }
    explicit operator bool() const { return has_value(); }
    // Only when has_value().
    DateTime operator*() const {
        return DateTime{date_, std::chrono::seconds{seconds_}, std::chrono::nanoseconds{nanos_}};
    }
    operator std::optional<DateTime>() const {
        if (!has_value()) return std::nullopt;
        return **this;
    }

private:
    std::chrono::year_month_day date_{};
    std::int32_t seconds_ = 0;
    std::int32_t nanos_ = -1;  // below 0 when there is no date
};

// One kept record of the report (a line of an order). Every text points into the `texts` pool of
// the `AmazonOrders` that holds the row.
struct OrderRow {
    RowText order_id;      // never empty
    RowText sku;           // never empty
    RowText status;        // as written, trimmed
    RowText state;         // canonical state name, "Unknown" when empty
    RowText product_name;  // may be empty
    RowText asin;          // may be empty
    double item_price = 0.0;
    std::int64_t quantity = 0;
    RowDate purchased_at;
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
    // Columns whose cells held text that did not read (in the reader's column order).
    std::vector<UnreadableValue> unreadable_values;
    TextMap<SkuSales> sku_sales;
    TextSet counted_order_ids;               // ids of kept, non-cancelled records
    MonthCounts month_counts;                // "%Y-%m" -> dated records
    TextMap<std::string_view> first_status;  // id -> status of the first record carrying it
    std::optional<DateTime> first_order_at;
    std::optional<DateTime> last_order_at;
};

// Reads the orders report at `path` record by record (memory grows with orders and SKUs, never
// with the file). Fails with the CSV reader's text (open, header, or any record: nothing read so
// far is kept), with the missing-column sentence for "an Amazon" "orders report", or with a
// sentence saying the file is two reports joined whose columns differ or which both list one
// order (its lines would count twice). A row equal to the header row is passed over. Bad values
// never fail: unreadable quantity 0, amount 0.0, date absent, each named in
// `unreadable_values`. `chunk_size` is the bytes asked of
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
