#include "parser/orders_report.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/columns.hpp"
#include "common/csv.hpp"
#include "common/parse.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"
#include "parser/amazon_columns.hpp"
#include "parser/joined_reports.hpp"
#include "parser/report_columns.hpp"
#include "parser/report_kind.hpp"
#include "parser/report_refusals.hpp"
#include "parser/unreadable_cells.hpp"

namespace zt {

namespace {

constexpr std::string_view kReportLabel = "orders report";

// A million rows are written into fresh memory: every byte of a row counts.
static_assert(sizeof(OrderRow) <= 104);

constexpr std::array<ColumnConsequence, 10> kConsequences = {{
    {"amazon-order-id", "Orders cannot be counted or matched to payments."},
    {"purchase-date", "The period this report covers is unknown."},
    {"order-status", "Deliveries, returns and cancellations cannot be told apart."},
    {"sku", "There is no per-SKU breakdown."},
    {"quantity", "Units sold read as zero, so COGS is not charged."},
    {"item-price",
     "Order values read as zero: per-SKU sales and the unsettled-order total are understated."},
    {"item-tax", "GST is not stripped out of order values, overstating per-SKU sales."},
    {"ship-state", "The state-by-state return breakdown is empty."},
    {"product-name", "SKUs are listed without product names."},
    {"asin", "SKUs are listed without their ASIN."},
}};

// The columns whose cells are checked, in this order.
enum Unreadable : std::size_t { kDate, kSku, kQuantity, kItemPrice, kItemTax };
constexpr std::array<UnreadableColumn, 5> kUnreadableColumns = {{
    {"purchase-date",
     "These order lines are undated: they count in no month and are left out of the report's "
     "period and of the unsettled orders."},
    {"sku",
     "A spreadsheet shortened these SKUs to rounded numbers, so different products may be "
     "merged into one SKU."},
    {"quantity",
     "These lines count no units, so units sold and the cost of goods are understated."},
    {"item-price",
     "These lines' prices read as zero: per-SKU sales and the unsettled-order total are "
     "understated."},
    {"item-tax",
     "These lines' tax reads as zero, so GST is not stripped out of their value, overstating "
     "per-SKU sales."},
}};

// Dates read day first that could be either way round are held apart until the end of the file:
// should a date of the column turn out to be written month first, they are undated instead.
struct AmbiguousDates {
    MonthTally months;
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    std::uint64_t cells = 0;
    std::uint64_t first_line = 0;
    std::string first_text;
    std::vector<std::size_t> rows;  // positions in `order_rows` of the rows dated so

    void add(const DateTime& at, std::string_view text, std::uint64_t line) {
        months.add(at);
        if (!first || at < *first) first = at;
        if (!last || at > *last) last = at;
        if (cells++ == 0) {
            first_line = line;
            first_text = std::string(text);
        }
    }
};

// A purchase date that did not read, or that could be either way round: noted, undated, or held
// apart in `ambiguous` (the answer is then true) until the column shows which way it writes.
[[gnu::cold, gnu::noinline]] bool take_odd_date(DateCell& date, std::string_view text,
                                                std::uint64_t line, UnreadableTally& unreadable,
                                                AmbiguousDates& ambiguous,
                                                bool& month_first_dates) {
    if (date.unreadable) {
        unreadable.note(kDate, text, line);
        month_first_dates = month_first_dates || date.month_first;
        return false;
    }
    if (month_first_dates) {
        unreadable.note(kDate, text, line);
        date.at.reset();
        return false;
    }
    ambiguous.add(*date.at, text, line);
    return true;
}

std::string joined_orders_repeat_text(std::uint64_t line, std::string_view order_id) {
    return "This orders report is two reports joined together, and the second one, from line " +
           std::to_string(line) + ", lists order " + std::string(order_id) +
           " again, so its lines would be counted twice. Download one All Orders report for the "
           "whole period from Seller Central and use it as it is.";
}

struct Columns {
    FieldAt order_id, purchase_date, status, sku, quantity, item_price, item_tax, ship_state,
        product_name, asin;

    explicit Columns(const HeaderIndex& index)
        : order_id(index, "amazon-order-id"),
          purchase_date(index, "purchase-date"),
          status(index, "order-status"),
          sku(index, "sku"),
          quantity(index, "quantity"),
          item_price(index, "item-price"),
          item_tax(index, "item-tax"),
          ship_state(index, "ship-state"),
          product_name(index, "product-name"),
          asin(index, "asin") {}
};

// Lines of an orders report are a few hundred bytes; the id tables are sized for that once
// rather than grown step by step.
std::size_t expected_orders(std::uint64_t bytes) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(bytes / 512, std::uint64_t{1} << 22));
}

// Room for `count` rows. Reserved memory is only address space until rows are written into it;
// when even that is refused the rows grow as they come.
void reserve_rows(std::vector<OrderRow>& rows, std::size_t count) {
    if (count > rows.max_size()) return;
    try {
        rows.reserve(count);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

Result<AmazonOrders> read_orders(CsvReader& reader, std::uint64_t input_bytes,
                                 const ReportStream* stream) {
    CsvRecord record;
    CsvRecord header_record;
    HeaderIndex index;
    const auto failure = [&](Result<bool> failed, const CsvRecord& at) {
        return fail(
            reader_failure_text(std::move(failed).take_error().message, at, stream, kReportLabel));
    };
    {
        auto got = reader.next(header_record);
        if (!got.ok()) return failure(std::move(got), header_record);
        if (*got) index = csv_header_index(header_record);
    }
    if (auto refusal = orders_header_refusal(index, header_record)) {
        return fail(std::move(*refusal));
    }

    AmazonOrders orders;
    const std::size_t expected = expected_orders(input_bytes);
    orders.first_status.reserve(expected);
    orders.counted_order_ids.reserve(expected);
    auto columns_check =
        check_report_columns(index, kReportLabel, kConsequences, kOrdersReportColumns);
    orders.missing_columns = std::move(columns_check.missing_columns);
    orders.unknown_columns = std::move(columns_check.unknown_columns);

    const Columns col(index);
    TextPool& texts = *orders.texts;
    MonthTally months;
    UnreadableTally unreadable(kUnreadableColumns.size());
    AmbiguousDates ambiguous;
    bool month_first_dates = false;
    // The header row, should the file hold it again: each time, another part of the file
    // starts, whose ids are kept apart to tell an order listed by two parts.
    const HeaderRow header_row(header_record);
    std::uint64_t part = 0;
    std::uint64_t part_line = 0;
    TextSet part_ids;
    // Ship-state text as written -> canonical name; a month's orders name few distinct states.
    TextMap<std::string_view> states;
    // SKU -> the product name and ASIN its last line gave, which the next line of the SKU most
    // often repeats: compared, not hashed and looked up again.
    struct Names {
        std::string_view product_name;
        std::string_view asin;
    };
    TextMap<Names> names_of_sku;
    std::string status_buffer;
    std::string_view last_id;
    std::size_t last_hash = 0;
    std::string_view last_status;
    std::string_view last_counted;
    // The rows are sized once from the length of the first lines: grown step by step, a million
    // of them would be copied and their fresh memory touched twice over.
    constexpr std::uint64_t kSampleRecords = 64;
    std::uint64_t data_start = 0;

    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) [[unlikely]]
            return failure(std::move(more), record);
        if (!*more) break;
        if (record.position.record == 1) data_start = record.position.byte;
        const std::uint64_t line = record.position.line;
        if (header_row.starts(record)) {
            if (!header_row.same(record)) {
                return fail(joined_reports_columns_differ_text(kReportLabel, line));
            }
            ++part;
            part_line = line;
            part_ids = TextSet{};
            last_id = {};
            last_status = {};
            last_counted = {};
            continue;
        }
        if (record.position.record == kSampleRecords + 1 && input_bytes > record.position.byte) {
            // No more orders than lines: the id tables' entries get as much room.
            const std::size_t lines = estimated_records(
                input_bytes - data_start, record.position.byte - data_start, kSampleRecords);
            reserve_rows(orders.order_rows, lines);
            orders.first_status.reserve_entries(lines);
            orders.counted_order_ids.reserve_entries(lines);
        }

        // A new order's id is looked up in two tables; their slots are fetched from memory
        // while the rest of the line is read.
        const std::string_view raw_id = col.order_id(record);
        const bool new_order = !raw_id.empty() && !detail::same_text(raw_id, last_id);
        if (new_order) {
            last_hash = text_hash(raw_id);
            orders.first_status.prefetch(last_hash);
            orders.counted_order_ids.prefetch(last_hash);
        }

        const std::string_view date_text = col.purchase_date(record);
        DateCell date = read_date_cell(date_text);
        std::optional<DateTime>& purchased_at = date.at;
        bool ambiguous_date = false;
        if (date.unreadable || date.ambiguous) [[unlikely]] {
            ambiguous_date =
                take_odd_date(date, date_text, line, unreadable, ambiguous, month_first_dates);
        }
        if (purchased_at && !ambiguous_date) {
            months.add(*purchased_at);
            if (!orders.first_order_at || *purchased_at < *orders.first_order_at) {
                orders.first_order_at = purchased_at;
            }
            if (!orders.last_order_at || *purchased_at > *orders.last_order_at) {
                orders.last_order_at = purchased_at;
            }
        }

        const std::string_view status = col.status(record);
        std::string_view order_id;
        std::string_view interned_status;
        if (!raw_id.empty()) {
            // The lines of one order stand together; its id is entered once.
            if (!new_order) {
                order_id = last_id;
                interned_status =
                    detail::same_text(status, last_status) ? last_status : texts.intern(status);
            } else {
                // The ids' table is their index: an id met before is found there, a new one
                // stored once.
                interned_status = texts.intern(status);
                auto [entry, added] = orders.first_status.try_emplace_stored(
                    raw_id, last_hash, [&](std::string_view id) { return texts.copy(id); });
                if (added) entry->second = interned_status;
                order_id = entry->first;
                last_id = order_id;
                if (part > 0 && part_ids.insert(order_id, last_hash).second && !added) {
                    return fail(joined_orders_repeat_text(part_line, order_id));
                }
            }
            last_status = interned_status;
        }
        const bool cancelled = is_cancelled_status(status, status_buffer);

        const std::string_view raw_sku = col.sku(record);
        if (raw_sku.empty()) continue;

        const std::string_view quantity_text = col.quantity(record);
        const std::int64_t quantity = parse_whole_number(quantity_text);
        if (quantity == 0 && quantity_unreadable(quantity_text, quantity)) {
            unreadable.note(kQuantity, quantity_text, line);
        }
        const std::string_view price_text = col.item_price(record);
        const AmountCell item_price_cell = read_amount_cell(price_text);
        if (!item_price_cell.readable) unreadable.note(kItemPrice, price_text, line);
        const std::string_view tax_text = col.item_tax(record);
        const AmountCell item_tax_cell = read_amount_cell(tax_text);
        if (!item_tax_cell.readable) unreadable.note(kItemTax, tax_text, line);
        const double item_price = item_price_cell.value;
        const double item_tax = item_tax_cell.value;
        if (may_be_shortened_number(raw_sku) && is_shortened_number(raw_sku)) {
            unreadable.note(kSku, raw_sku, line);
        }
        const std::size_t sku_hash = text_hash(raw_sku);
        const std::string_view sku = texts.intern(raw_sku, sku_hash, TextPool::Kind::label);
        if (!cancelled) {
            SkuSales& sales = orders.sku_sales.try_emplace_hashed(sku, sku_hash).first->second;
            sales.units_sold = saturating_add(sales.units_sold, quantity);
            sales.gross_item_sales = (item_price - item_tax) + sales.gross_item_sales;
        }

        if (order_id.empty()) continue;
        if (!cancelled && order_id.data() != last_counted.data()) {
            orders.counted_order_ids.insert(order_id, last_hash);
            last_counted = order_id;
        }

        const std::string_view raw_state = col.ship_state(record);
        auto known_state = states.find(raw_state);
        if (known_state == states.end()) {
            known_state =
                states.emplace(texts.intern(raw_state), texts.intern(canonical_state(raw_state)))
                    .first;
        }

        Names& names = names_of_sku.try_emplace_hashed(sku, sku_hash).first->second;
        const std::string_view raw_name = col.product_name(record);
        if (!detail::same_text(raw_name, names.product_name)) {
            names.product_name = texts.intern(raw_name);
        }
        const std::string_view raw_asin = col.asin(record);
        if (!detail::same_text(raw_asin, names.asin)) names.asin = texts.intern(raw_asin);

        if (ambiguous_date) ambiguous.rows.push_back(orders.order_rows.size());
        orders.order_rows.push_back(OrderRow{
            order_id,
            sku,
            interned_status,
            known_state->second,
            names.product_name,
            names.asin,
            item_price,
            quantity,
            purchased_at,
            cancelled,
        });
    }
    if (month_first_dates) {
        unreadable.note_many(kDate, ambiguous.cells, ambiguous.first_text, ambiguous.first_line);
        for (const std::size_t row : ambiguous.rows) orders.order_rows[row].purchased_at = {};
    } else if (ambiguous.cells > 0) {
        months.add_all(ambiguous.months);
        if (!orders.first_order_at || *ambiguous.first < *orders.first_order_at) {
            orders.first_order_at = ambiguous.first;
        }
        if (!orders.last_order_at || *ambiguous.last > *orders.last_order_at) {
            orders.last_order_at = ambiguous.last;
        }
    }
    orders.month_counts = months.to_month_counts();
    orders.unreadable_values = unreadable.entries(kReportLabel, kUnreadableColumns);
    return orders;
}

}  // namespace

std::size_t estimated_records(std::uint64_t bytes, std::uint64_t sample_bytes,
                              std::uint64_t sample_records) {
    if (sample_bytes == 0) return 0;
    const double expected = static_cast<double>(bytes) / static_cast<double>(sample_bytes) *
                            static_cast<double>(sample_records) * 1.25;
    if (!(expected < static_cast<double>(std::numeric_limits<std::size_t>::max() / 2))) {
        return std::numeric_limits<std::size_t>::max() / 2;
    }
    return static_cast<std::size_t>(expected);
}

Result<AmazonOrders> read_amazon_orders(const std::string& path, std::size_t chunk_size) {
    auto opened = open_report_text(path);
    if (!opened.ok()) return std::move(opened).take_error();
    CsvReader reader(opened->get(),
                     CsvOptions{.delimiter = '\t', .chunk_size = chunk_size, .name = kReportLabel});
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    return read_orders(reader, size == static_cast<std::uintmax_t>(-1) ? 0 : size, &*opened);
}

Result<AmazonOrders> read_amazon_orders_text(std::string_view text) {
    CsvReader reader(text, CsvOptions{.delimiter = '\t', .name = kReportLabel});
    return read_orders(reader, text.size(), nullptr);
}

TextMap<OrderStatusClass> classify_order_statuses(const TextMap<std::string_view>& first_status,
                                                  const TextSet& refunded_order_ids) {
    // A month's orders carry a handful of distinct statuses, so each is lower-cased and
    // classified once (both ways round of the refund flag), not once per order.
    struct Classified {
        std::optional<OrderStatusClass> cls[2];
    };
    TextMap<Classified> by_status;
    std::string_view last_status;
    Classified* last = nullptr;
    // Keyed as `first_status` is, in its order: its index serves as it stands.
    TextMap<OrderStatusClass> classes;
    classes.assign_mapped(
        first_status, [&](const std::pair<std::string_view, std::string_view>& entry) {
            const auto& [id, status] = entry;
            if (last == nullptr || status.data() != last_status.data() ||
                status.size() != last_status.size()) {
                last = &by_status[status];
                last_status = status;
            }
            const bool refunded = !refunded_order_ids.empty() &&
                                  refunded_order_ids.find(id) != refunded_order_ids.end();
            std::optional<OrderStatusClass>& cls = last->cls[refunded ? 1 : 0];
            if (!cls) cls = status_class(status, refunded);
            return std::pair<std::string_view, OrderStatusClass>(id, *cls);
        });
    return classes;
}

}  // namespace zt
