/*
 * Turns the rows of the Flipkart orders sheet into FlipkartOrder records and, while reading,
 * collects three more things: the ids of orders that have a row not cancelled, the date range, and
 * the number of rows in each month. read_flipkart_orders finds the header row and looks up every
 * column once into OrderColumns. It then walks each row below the header, and cells of absent
 * columns or short rows read as empty. One SharedTextSource per read returns a single shared text
 * for cells that repeat. count_flipkart_orders_rows runs the full read only to count the kept
 * orders.
 */
#include "flipkart/orders_sheet.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "common/saturating.hpp"
#include "common/text.hpp"
#include "common/workbook.hpp"

namespace zt {
namespace {

// The three headers a row must name to be taken as the header row; every other column is optional
// and reads as empty when it is absent.
constexpr std::array<std::string_view, 3> kRequired = {"order_id", "order_item_status", "sku"};

// The positions of the sheet's columns, looked up once.
struct OrderColumns {
    std::optional<std::size_t> order_id;
    std::optional<std::size_t> status;
    std::optional<std::size_t> sku;
    std::optional<std::size_t> date;
    std::optional<std::size_t> fsn;
    std::optional<std::size_t> title;
    std::optional<std::size_t> quantity;
};

// An absent column or a row shorter than the column gives the empty view, so ragged rows never
// index out of range.
std::string_view cell(const TextGrid::Row& row, std::optional<std::size_t> column) {
    if (!column || *column >= row.size()) return {};
    return row[*column];
}

}  // namespace

std::int64_t flipkart_quantity(double amount) {
    // NaN fails every comparison, so it keeps the floor of 1.
    const double units = amount > 1.0 ? amount : 1.0;
    // For 2.9 the cast truncates to 2; for -4, 0.5 or NaN the floor gives 1 first.
    return saturating_cast<std::int64_t>(units);
}

Result<FlipkartOrderSheet> read_flipkart_orders(const TextGrid& grid) {
    auto header_row = find_header_row(grid, kRequired, "Flipkart orders report");
    if (!header_row.ok()) return std::move(header_row).take_error();
    const HeaderIndex index = header_index(grid.row(*header_row));
    const OrderColumns columns{
        find_column(index, "order_id"), find_column(index, "order_item_status"),
        find_column(index, "sku"),      find_column(index, "order_date"),
        find_column(index, "fsn"),      find_column(index, "product_title"),
        find_column(index, "quantity")};

    FlipkartOrderSheet sheet;
    // Reserves one slot for every row below the header; this is an upper bound, since rows without
    // an order id are skipped.
    sheet.orders.reserve(grid.row_count() - *header_row - 1);
    sheet.active_order_ids.reserve(sheet.orders.capacity());
    // One scratch buffer is passed to is_cancelled_status on every row instead of a fresh string
    // per row.
    std::string status_buffer;
    SharedTextSource texts;
    for (std::size_t r = *header_row + 1; r < grid.row_count(); ++r) {
        const TextGrid::Row row = grid.row(r);
        const std::string_view order_id = cell(row, columns.order_id);
        // A row without an order id is left out entirely: it adds no order, no month count and no
        // date to the range.
        if (order_id.empty()) continue;
        FlipkartOrder order;
        order.order_id = texts.get(order_id);
        order.status = texts.get(cell(row, columns.status));
        order.cancelled = is_cancelled_status(order.status, status_buffer);
        order.date = parse_report_date(cell(row, columns.date));
        // An undated or unreadable date still keeps the row; it only leaves the range and the
        // month counts alone.
        if (order.date) {
            if (!sheet.first_date || *order.date < *sheet.first_date) sheet.first_date = order.date;
            if (!sheet.last_date || *order.date > *sheet.last_date) sheet.last_date = order.date;
            auto& count = sheet.month_counts[format_month(*order.date)];
            // saturating_add holds a count at the u64 maximum instead of wrapping to zero.
            count = saturating_add(count, std::uint64_t{1});
        }
        // An id is added when any one of its rows is not cancelled, so an order with one cancelled
        // item and one active item counts as active.
        if (!order.cancelled) sheet.active_order_ids.insert(order.order_id);
        order.sku = texts.get(cell(row, columns.sku));
        order.fsn = texts.get(cell(row, columns.fsn));
        order.product_title = texts.get(cell(row, columns.title));
        order.quantity = flipkart_quantity(parse_amount(cell(row, columns.quantity)));
        sheet.orders.push_back(std::move(order));
    }
    return sheet;
}

OrderStatusClass flipkart_status_class(std::string_view status, bool returned) {
    // Lower-casing the text and reading '_' as a blank lets "READY_TO_SHIP" and "ready to ship"
    // match the same phrase.
    std::string text = to_lower(status);
    for (char& c : text) {
        if (c == '_') c = ' ';
    }
    auto has = [&](std::string_view word) { return text.find(word) != std::string::npos; };
    if (has("cancel")) return OrderStatusClass::cancelled;
    // The rules are tested in order, so "courier return" becomes rto before the plain "return"
    // test can claim it, and "cancel" beats both.
    if (has("courier return") || has("rto")) return OrderStatusClass::rto;
    // The returned flag overrides every later rule; for example, "delivered" with returned true is
    // classed as returned.
    if (returned || has("return")) return OrderStatusClass::returned;
    if (has("delivered") || has("completed")) return OrderStatusClass::delivered;
    if (has("ready to ship") || has("approved") || has("pending")) return OrderStatusClass::pending;
    if (has("shipped") || has("dispatch") || has("transit")) return OrderStatusClass::inTransit;
    return OrderStatusClass::other;
}

// Runs the whole sheet read and counts the kept orders, so rows without an order id are not
// counted.
Result<std::uint64_t> count_flipkart_orders_rows(const std::string& path) {
    auto grid = read_sheet_rows(path, "Orders");
    if (!grid.ok()) return std::move(grid).take_error();
    auto sheet = read_flipkart_orders(*grid);
    if (!sheet.ok()) return std::move(sheet).take_error();
    return static_cast<std::uint64_t>(sheet->orders.size());
}

}  // namespace zt
