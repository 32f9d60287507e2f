/*
 * Adds the rows of one Flipkart settlement sheet into a running SettlementTotals that every file
 * of a calculation shares. read_flipkart_settlement finds the header row and maps each named
 * column, including each FLIPKART_FEE_COLUMNS entry, to its position once. For each row it builds
 * a key from the NEFT id and the item or order id. A key already in the caller's seen set skips
 * the row, so overlapping downloads add nothing twice. Kept rows feed the overall sums, the
 * per-fee and per-SKU maps, the per-order bank settlement and the date range.
 * count_flipkart_settlement_rows repeats the read on fresh totals only to count.
 */
#include "flipkart/settlement_sheet.hpp"

#include <cmath>
#include <utility>

#include "common/header.hpp"
#include "common/parse.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"
#include "common/workbook.hpp"

namespace zt {
namespace {

// The two headers that mark the header row; like the fee column names, they are written in
// normalised form.
constexpr std::array<std::string_view, 2> kRequired = {"order id", "seller sku"};

struct SettlementColumns {
    std::optional<std::size_t> order_id;
    std::optional<std::size_t> seller_sku;
    std::optional<std::size_t> item_id;
    std::optional<std::size_t> neft_id;
    std::optional<std::size_t> sale_amount;
    std::optional<std::size_t> bank_settlement;
    std::optional<std::size_t> refund;
    std::optional<std::size_t> my_share;
    std::optional<std::size_t> protection_fund;
    std::optional<std::size_t> marketplace_fee;
    std::optional<std::size_t> tcs;
    std::optional<std::size_t> tds;
    std::optional<std::size_t> gst_on_mp_fees;
    std::optional<std::size_t> quantity;
    std::optional<std::size_t> return_status;
    std::optional<std::size_t> payment_date;
    std::optional<std::size_t> order_date;
    // One slot per FLIPKART_FEE_COLUMNS entry at the same index, so fees[f] is the position of the
    // f-th fee column, or empty when the sheet lacks it.
    std::array<std::optional<std::size_t>, FLIPKART_FEE_COLUMNS.size()> fees;
};

SettlementColumns settlement_columns(const HeaderIndex& index) {
    SettlementColumns c;
    c.order_id = find_column(index, "order id");
    c.seller_sku = find_column(index, "seller sku");
    c.item_id = find_column(index, "order item id");
    c.neft_id = find_column(index, "neft id");
    c.sale_amount = find_column(index, "sale amount (rs.)");
    c.bank_settlement = find_column(index, "bank settlement value");
    c.refund = find_column(index, "refund (rs.)");
    c.my_share = find_column(index, "my share (rs.)");
    c.protection_fund = find_column(index, "protection fund (rs.)");
    c.marketplace_fee = find_column(index, "marketplace fee (rs.)");
    c.tcs = find_column(index, "tcs (rs.)");
    c.tds = find_column(index, "tds (rs.)");
    c.gst_on_mp_fees = find_column(index, "gst on mp fees (rs.)");
    c.quantity = find_column(index, "quantity");
    c.return_status = find_column(index, "item return status");
    c.payment_date = find_column(index, "payment date");
    c.order_date = find_column(index, "order date");
    for (std::size_t f = 0; f < FLIPKART_FEE_COLUMNS.size(); ++f) {
        c.fees[f] = find_column(index, FLIPKART_FEE_COLUMNS[f].column);
    }
    return c;
}

// An absent column or a row shorter than the column reads as the empty view.
std::string_view cell(const TextGrid::Row& row, std::optional<std::size_t> column) {
    if (!column || *column >= row.size()) return {};
    return row[*column];
}

// Finds the value for key, or inserts a zero value under a shared copy of the key. Looking up by
// view first means a shared text is made only for keys not yet present.
template <class Map>
auto& entry(Map& map, std::string_view key, SharedTextSource& texts) {
    auto found = map.find(key);
    if (found == map.end()) found = map.emplace(texts.get(key), typename Map::mapped_type{}).first;
    return found->second;
}

// Stretches the range to cover date; an empty range becomes date..date.
void widen(std::optional<DateTime>& first, std::optional<DateTime>& last, const DateTime& date) {
    if (!first || date < *first) first = date;
    if (!last || date > *last) last = date;
}

}  // namespace

std::size_t SettlementRowKeyHash::operator()(const SettlementRowKey& key) const noexcept {
    const std::size_t a = std::hash<std::string_view>{}(key.neft_id);
    const std::size_t b = std::hash<std::string_view>{}(key.id);
    // The golden-ratio constant and the shifts of a make the mix asymmetric, so the pair (x, y)
    // and the pair (y, x) do not in general hash alike.
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

Result<void> read_flipkart_settlement(const TextGrid& grid, SettlementTotals& totals,
                                      SettlementRowKeySet& seen) {
    auto header_row = find_header_row(grid, kRequired, "Flipkart settlement report");
    if (!header_row.ok()) return std::move(header_row).take_error();
    const SettlementColumns columns = settlement_columns(header_index(grid.row(*header_row)));
    auto amount = [](const TextGrid::Row& row, std::optional<std::size_t> column) {
        return parse_amount(cell(row, column));
    };

    // Growing the sets row by row would rehash them many times over a large file.
    const std::size_t rows = grid.row_count() - *header_row - 1;
    seen.reserve(seen.size() + rows);
    totals.settlement_order_ids.reserve(totals.settlement_order_ids.size() + rows);
    totals.order_settlement.reserve(totals.order_settlement.size() + rows);

    SharedTextSource texts;
    for (std::size_t r = *header_row + 1; r < grid.row_count(); ++r) {
        const TextGrid::Row row = grid.row(r);
        const std::string_view order_id = cell(row, columns.order_id);
        const std::string_view item_id = cell(row, columns.item_id);
        // A row needs an order id or an item id; a row with neither is skipped before it reaches
        // seen.
        if (order_id.empty() && item_id.empty()) continue;
        // An empty item id falls back to the order id. Example: a row with NEFT id N1 and item id
        // I7 that appears in two overlapping files has the key (N1, I7) both times, so only the
        // first copy adds.
        SettlementRowKey key{texts.get(cell(row, columns.neft_id)),
                             texts.get(item_id.empty() ? order_id : item_id)};
        // The insert fails for a repeat, whether it comes from this file or from any earlier file
        // sharing seen, and the whole row is then ignored.
        if (!seen.insert(std::move(key)).second) continue;

        totals.counted_rows = saturating_add(totals.counted_rows, std::uint64_t{1});
        const double sale = amount(row, columns.sale_amount);
        const double bank = amount(row, columns.bank_settlement);
        const double refund = amount(row, columns.refund);
        totals.sale_amount += sale;
        // My share, marketplace fee, TCS, TDS and GST are summed as absolute values, so negative
        // and positive cells add up alike. Sale, protection fund, refund and bank settlement keep
        // their sign.
        totals.my_share += std::fabs(amount(row, columns.my_share));
        totals.protection_fund += amount(row, columns.protection_fund);
        totals.refund += refund;
        totals.bank_settlement += bank;
        totals.marketplace_fee += std::fabs(amount(row, columns.marketplace_fee));
        totals.tcs += std::fabs(amount(row, columns.tcs));
        totals.tds += std::fabs(amount(row, columns.tds));
        totals.gst_on_mp_fees += std::fabs(amount(row, columns.gst_on_mp_fees));

        double fee_sum = 0.0;
        for (std::size_t f = 0; f < FLIPKART_FEE_COLUMNS.size(); ++f) {
            const double fee = amount(row, columns.fees[f]);
            // Only non-zero cells create a fee_totals key, which lets flipkart_fee_line tell a fee
            // never charged from one that was charged.
            if (fee == 0.0) continue;  // a NaN fee is kept
            entry(totals.fee_totals, FLIPKART_FEE_COLUMNS[f].key, texts) += std::fabs(fee);
            // fee_sum is this row's fee total across every fee column, and it is later charged to
            // the row's SKU.
            fee_sum += std::fabs(fee);
        }

        if (!order_id.empty()) {
            if (totals.settlement_order_ids.find(order_id) == totals.settlement_order_ids.end()) {
                totals.settlement_order_ids.emplace(texts.get(order_id));
            }
            // Each order id sums the bank settlement of all its kept rows across files; for
            // example, two items of one order settling 250 and 150 give 400.
            entry(totals.order_settlement, order_id, texts) += bank;
        }

        const std::string_view sku = cell(row, columns.seller_sku);
        const std::int64_t quantity = flipkart_quantity(amount(row, columns.quantity));
        // A row counts as returned when its refund is non-zero, or when its return status contains
        // "return" in any letter case.
        const bool returned =
            refund != 0.0 ||
            to_lower(cell(row, columns.return_status)).find("return") != std::string::npos;
        // These ids are what flipkart_order_counts uses to lift an order's class to returned; each
        // id is stored once.
        if (returned && !order_id.empty() &&
            totals.returned_order_ids.find(order_id) == totals.returned_order_ids.end()) {
            totals.returned_order_ids.emplace(texts.get(order_id));
        }
        // A row without a seller SKU still adds to every total above, but to no SKU.
        if (!sku.empty()) {
            SkuSettlement& s = entry(totals.sku_totals, sku, texts);
            s.sale_amount += sale;
            s.fee_sum += fee_sum;
            // Units and refund are charged to a SKU only on returned rows, and the refund is taken
            // as absolute, unlike the signed overall refund.
            if (returned) {
                s.units_refunded = saturating_add(s.units_refunded, quantity);
                s.refund_amount += std::fabs(refund);
            }
        }

        auto date = parse_report_date(cell(row, columns.payment_date));
        // The payment date is preferred; the order date is used only when the payment date is
        // missing or unreadable, and a row with neither date leaves the range alone.
        if (!date) date = parse_report_date(cell(row, columns.order_date));
        if (date) widen(totals.first_date, totals.last_date, *date);
    }
    return {};
}

// Fresh totals and a fresh seen set mean only repeats within this one file are dropped from the
// count.
Result<std::uint64_t> count_flipkart_settlement_rows(const std::string& path) {
    auto grid = read_sheet_rows(path, "Orders");
    if (!grid.ok()) return std::move(grid).take_error();
    SettlementTotals totals;
    SettlementRowKeySet seen;
    auto read = read_flipkart_settlement(*grid, totals, seen);
    if (!read.ok()) return std::move(read).take_error();
    return totals.counted_rows;
}

}  // namespace zt
