#pragma once
// The Flipkart settlement workbooks: the sheet "Orders" of each, one row per settled order item.
// Overlapping downloads repeat rows, so every file of one calculation adds into one running
// total through one set of row keys already seen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/date_time.hpp"
#include "common/result.hpp"
#include "common/text_grid.hpp"
#include "flipkart/orders_sheet.hpp"

namespace zt {

struct FlipkartFeeColumn {
    std::string_view column;  // normalised header
    std::string_view key;     // machine key of the fee line
    std::string_view label;
};

inline constexpr std::array<FlipkartFeeColumn, 13> FLIPKART_FEE_COLUMNS{{
    {"commission (rs.)", "commission", "Commission"},
    {"fixed fee (rs.)", "fixed_fee", "Fixed fee"},
    {"collection fee (rs.)", "collection_fee", "Collection fee"},
    {"pick and pack fee (rs.)", "pick_and_pack_fee", "Pick and pack fee"},
    {"shipping fee (rs.)", "shipping_fee", "Forward shipping"},
    {"reverse shipping fee (rs.)", "reverse_shipping_fee", "Return shipping"},
    {"installation fee (rs.)", "installation_fee", "Installation fee"},
    {"tech visit fee (rs.)", "tech_visit_fee", "Tech visit fee"},
    {"uninstallation & packaging fee (rs.)", "uninstallation_fee", "Uninstallation & packaging"},
    {"customer add-ons amount recovery (rs.)", "add_ons_recovery", "Customer add-ons recovery"},
    {"franchise fee (rs.)", "franchise_fee", "Franchise fee"},
    {"shopsy marketing fee (rs.)", "shopsy_marketing_fee", "Shopsy marketing fee"},
    {"product cancellation fee (rs.)", "product_cancellation_fee", "Product cancellation fee"},
}};

struct SkuSettlement {
    double sale_amount = 0.0;
    double fee_sum = 0.0;  // the fee columns of the SKU's rows, as absolute values
    std::int64_t units_refunded = 0;
    double refund_amount = 0.0;  // absolute refunds of the SKU's returned rows
};

// A row's identity across files: its NEFT id and its order item id (the order id when the item
// id is empty). Kept as two texts, so that no two different pairs can share a key.
struct SettlementRowKey {
    SharedText neft_id;
    SharedText id;

    friend bool operator==(const SettlementRowKey&, const SettlementRowKey&) = default;
};

struct SettlementRowKeyHash {
    std::size_t operator()(const SettlementRowKey& key) const noexcept;
};

using SettlementRowKeySet = std::unordered_set<SettlementRowKey, SettlementRowKeyHash>;

using FlipkartAmounts = std::unordered_map<SharedText, double, SharedTextHash, std::equal_to<>>;

struct SettlementTotals {
    std::uint64_t counted_rows = 0;
    double sale_amount = 0.0;
    double my_share = 0.0;  // absolute values
    double protection_fund = 0.0;
    double refund = 0.0;  // signed
    double bank_settlement = 0.0;
    double marketplace_fee = 0.0;  // absolute values
    double tcs = 0.0;              // absolute values
    double tds = 0.0;              // absolute values
    double gst_on_mp_fees = 0.0;   // absolute values
    FlipkartAmounts fee_totals;    // fee key -> absolute sum; only keys with a non-zero cell
    FlipkartTextSet settlement_order_ids;
    FlipkartTextSet returned_order_ids;
    FlipkartAmounts order_settlement;  // order id -> summed bank settlement value
    std::unordered_map<SharedText, SkuSettlement, SharedTextHash, std::equal_to<>> sku_totals;
    std::optional<DateTime> first_date;
    std::optional<DateTime> last_date;
};

// Adds every row of the grid whose key is not in `seen` into `totals`, and its key into `seen`.
// Fails only when no row names both "order id" and "seller sku", with the header-row text of
// find_header_row; nothing of the grid is added then.
Result<void> read_flipkart_settlement(const TextGrid& grid, SettlementTotals& totals,
                                      SettlementRowKeySet& seen);

// The rows of the sheet "Orders" of the workbook at `path` that have an id and do not repeat an
// earlier row of the same file. Workbook and header-row failures are answered unchanged.
Result<std::uint64_t> count_flipkart_settlement_rows(const std::string& path);

}  // namespace zt
