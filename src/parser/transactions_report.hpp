#pragma once
// The Amazon transaction report (Reports Repository, comma-separated after a preamble) reduced to
// the totals the reconciliation and the breakdowns need.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/date_time.hpp"
#include "common/report.hpp"
#include "common/result.hpp"
#include "parser/charge_descriptions.hpp"
#include "parser/text_pool.hpp"

namespace zt {

// Which rows of the transaction report belong to the month being analysed.
struct TransactionScope {
    std::optional<std::string> orders_month;  // the orders report's dominant "%Y-%m"
    // Order-shaped rows count only when their id is in this set. Not owned; must outlive the
    // call. Null counts as the empty set.
    const TextSet* counted_order_ids = nullptr;
    // The pool the result's texts go into, when not a fresh one: the orders report's, holding
    // the counted ids' texts, which the result's order ids then are rather than copies of them.
    std::shared_ptr<TextPool> texts;
};

struct SkuTransactionTotals {
    double net_product_sales = 0.0;
    double attributed_fees = 0.0;
    std::int64_t units_refunded = 0;
    double refund_amount = 0.0;
};

struct WeightHandlingCharge {
    std::string_view order_id;
    std::string_view sku;
    double fee = 0.0;
};

struct ChargeKey {
    std::string_view row_type;     // as in the file, trimmed
    std::string_view description;  // as in the file, trimmed
    bool operator==(const ChargeKey&) const = default;
};

struct ChargeKeyHash {
    std::size_t operator()(const ChargeKey& key) const {
        std::size_t a = std::hash<std::string_view>{}(key.row_type);
        std::size_t b = std::hash<std::string_view>{}(key.description);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

struct ChargeTally {
    std::uint64_t rows = 0;
    double amount = 0.0;
};

// The reader's result. The views in every member point into `texts`, which copies share (the
// `account_charges` keys point at the static category keys of charge_descriptions.hpp).
struct TransactionTotals {
    std::shared_ptr<TextPool> texts = std::make_shared<TextPool>();
    std::uint64_t counted_rows = 0;
    std::optional<DateTime> first_payment_at;  // over every dated row, transfers included
    std::optional<DateTime> last_payment_at;
    std::vector<FormatIssue> missing_columns;
    std::vector<UnknownColumn> unknown_columns;
    double product_sales = 0.0;
    double shipping_credits = 0.0;
    double promotional_rebates = 0.0;
    double gst_on_sales = 0.0;
    double tcs = 0.0;
    double tds = 0.0;
    double selling_fees = 0.0;
    double fba_fees = 0.0;
    double other_transaction_fees = 0.0;
    double other_fees = 0.0;
    double weight_handling_fees = 0.0;
    double weight_handling_reversals = 0.0;
    double cancellation_charges = 0.0;
    double ad_spend = 0.0;
    double reimbursements_received = 0.0;
    double pending_release = 0.0;
    double transfers_to_bank = 0.0;
    // Category key -> amount; ordered by key text (byte order). A key is present once a row
    // fell into it.
    std::map<std::string_view, double> account_charges;
    double net_settlement = 0.0;
    TextMap<double> settlement_by_order;
    std::uint64_t refund_count = 0;
    double refund_gross_amount = 0.0;
    TextSet order_ids_seen;
    TextSet refunded_order_ids;
    TextSet reimbursed_order_ids;
    TextMap<SkuTransactionTotals> sku_totals;
    std::vector<WeightHandlingCharge> weight_handling_charges;  // file order
    std::unordered_map<ChargeKey, ChargeTally, ChargeKeyHash> unrecognised_charges;
    // Columns whose cells held text that did not read (in the reader's column order).
    std::vector<UnreadableValue> unreadable_values;
};

// Reads the transaction report at `path` (header located by `locate_transactions_header`) and
// reduces its rows under `scope`, streaming the file twice from the header row. Fails, with no
// partial result, with the file's read text, the missing-header sentence, the CSV reader's text
// (header or any record), the missing-column sentence for "an Amazon" "transaction report", or a
// sentence saying the file is two reports joined whose columns differ or whose dates overlap (the
// rows of those days would count twice). A row equal to the header row, with the preamble lines
// right before it, is passed over. Bad values count as 0 or undated, each named in
// `unreadable_values`.
Result<TransactionTotals> read_amazon_transactions(const std::string& path,
                                                   const TransactionScope& scope);

// The same over text that starts at the header row (what `locate_transactions_header` answers).
Result<TransactionTotals> read_amazon_transactions_text(std::string_view text,
                                                        const TransactionScope& scope);

// Three "-"-separated groups: 3 ASCII letters or digits, then 7 digits, then 7 digits.
bool looks_like_order_id(std::string_view text);

// |amount| > 0.005.
bool charge_is_material(double amount);

// The label of a category key ("Other account charges" for a key outside the table).
std::string_view account_charge_label(std::string_view key);

// `result_line(key, label of key, amount)`; not a breakdown line.
ResultLine account_charge_line(std::string_view key, double amount);

}  // namespace zt
