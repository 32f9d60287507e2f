#pragma once
// The report record that both marketplace analyses fill, its parts, the preview answer, and the
// shared rules for every derived field. Field names are the JSON keys in snake_case; the JSON
// key is noted where the two differ by more than case. Fields are declared in JSON key order.
//
// Producers fill every field, then call the finalisers below for the derived values so that the
// Amazon and Flipkart paths compute them alike. The writers (serialize_*) compute nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/shared_text.hpp"

namespace zt {

struct OrderCounts {
    std::uint64_t total = 0;  // distinct orders; the seven classes below add up to it
    std::uint64_t delivered = 0;
    std::uint64_t in_transit = 0;  // "inTransit"
    std::uint64_t returned = 0;
    std::uint64_t rto = 0;
    std::uint64_t cancelled = 0;
    std::uint64_t pending = 0;
    std::uint64_t other = 0;
    std::uint64_t successful = 0;  // derived: finalise_order_counts
    double return_rate = 0.0;      // "returnRate", percent; derived: finalise_order_counts
};

// Both dates "%Y-%m-%d"; absent when no dated row was seen.
struct DateRange {
    std::optional<std::string> start;
    std::optional<std::string> end;
};

// Filled by payments_coverage (common/coverage.hpp); the Flipkart path stores a fixed value.
struct Coverage {
    std::optional<std::int64_t> trailing_days;            // "trailingDays"
    std::int64_t recommended_trailing_days = 20;          // "recommendedTrailingDays"
    bool sufficient = true;                               // "sufficient"
    std::optional<std::string> suggested_payments_end;    // "suggestedPaymentsEnd", "%Y-%m-%d"
    std::optional<std::int64_t> leading_gap_days;         // "leadingGapDays"
    std::uint64_t orders_before_payments_start = 0;       // "ordersBeforePaymentsStart"
    std::optional<std::string> suggested_payments_start;  // "suggestedPaymentsStart", "%Y-%m-%d"
};

struct RevenueSummary {
    double product_sales = 0.0;        // "productSales"
    double shipping_credits = 0.0;     // "shippingCredits"
    double promotional_rebates = 0.0;  // "promotionalRebates", negative: a discount
    double gross_revenue = 0.0;        // "grossRevenue"; derived: finalise_revenue
};

// One line of the fees or of the other charges. Build with result_line / of_which_line.
struct ResultLine {
    std::string key;  // snake-case machine word the page matches, e.g. "selling_fees"
    std::string label;
    double amount = 0.0;    // a charge positive, a credit negative
    bool of_which = false;  // "ofWhich": a breakdown of an earlier line, kept out of the total
};

// The value of `fees` and of `otherCharges`.
struct ChargeSummary {
    std::vector<ResultLine> lines;  // in the order the producer appends them
    double total = -0.0;            // derived: finalise_charge_summary
};

struct TaxSummary {
    double gst_on_sales = 0.0;  // "gstOnSales"
    double tcs = 0.0;
    double tds = 0.0;
};

struct RefundSummary {
    std::uint64_t refund_count = 0;    // "refundCount"
    double refund_gross_amount = 0.0;  // "refundGrossAmount"
};

struct UnsettledOrder {
    SharedText order_id;  // "orderId"
    SharedText sku;
    std::string purchase_date;  // "purchaseDate", "%Y-%m-%d"; may be empty on the Flipkart path
    SharedText status;          // the report's own status wording
    double item_price = 0.0;    // "itemPrice"
    bool price_is_estimated = false;  // "priceIsEstimated": itemPrice is the SKU's average price
};

struct FeeOutlier {
    SharedText order_id;  // "orderId"
    SharedText sku;
    double fee_charged = 0.0;  // "feeCharged"
    double typical_fee = 0.0;  // "typicalFee"
    double excess = 0.0;       // fee charged minus typical fee
};

// The value of `leakage`: money to chase.
struct RecoverableSummary {
    std::vector<UnsettledOrder> unsettled_orders;  // "unsettledOrders"
    double unsettled_value = 0.0;                  // "unsettledValue"
    std::vector<FeeOutlier> fee_outliers;          // "feeOutliers"
    double fee_outlier_excess = 0.0;               // "feeOutlierExcess"
    double reimbursements_received = 0.0;          // "reimbursementsReceived"
    double weight_handling_reversals = 0.0;        // "weightHandlingReversals"
    double pending_release = 0.0;                  // "pendingRelease"
    double total_recoverable = 0.0;                // "totalRecoverable"
};

struct SkuRow {
    SharedText sku;
    SharedText product_name;            // "productName"
    SharedText asin;                    // the ASIN on Amazon, the FSN on Flipkart
    std::int64_t units_sold = 0;        // "unitsSold"
    double gross_item_sales = 0.0;      // "grossItemSales"
    double net_product_sales = 0.0;     // "netProductSales"
    double attributed_fees = 0.0;       // "attributedFees"
    std::int64_t units_refunded = 0;    // "unitsRefunded"
    double refund_amount = 0.0;         // "refundAmount"
    std::int64_t orders_total = 0;      // "ordersTotal"
    std::int64_t orders_delivered = 0;  // "ordersDelivered"
    std::int64_t orders_returned = 0;   // "ordersReturned"
    std::int64_t orders_rto = 0;        // "ordersRto"
    std::int64_t orders_cancelled = 0;  // "ordersCancelled"
    std::int64_t units_kept = 0;        // "unitsKept"
    std::int64_t units_returned = 0;    // "unitsReturned"
    double return_rate = 0.0;           // "returnRate"; derived: finalise_sku_row
};

struct StateRow {
    std::string state;              // canonical state name, "Unknown" when the order had none
    std::int64_t orders_total = 0;  // "ordersTotal"
    std::int64_t delivered = 0;
    std::int64_t returned = 0;
    std::int64_t rto = 0;
    std::int64_t cancelled = 0;
    double return_rate = 0.0;  // "returnRate"; derived: finalise_state_row
};

struct MultiSkuLine {
    SharedText sku;
    SharedText product_name;  // "productName"
    SharedText asin;
    std::int64_t units = 0;
};

struct MultiSkuOrder {
    SharedText order_id;  // "orderId"
    SharedText status;
    double settlement = 0.0;          // net amount settled for the order
    std::vector<MultiSkuLine> lines;  // sorted by sku (sort_multi_sku_lines_by_sku)
};

// An optional column the file lacks, and what the analysis loses without it.
struct FormatIssue {
    std::string report;  // the report's label, e.g. "orders report"
    std::string column;
    std::string consequence;
};

// A header column the reader does not know.
struct UnknownColumn {
    std::string report;
    std::string column;
};

struct UnrecognisedCharge {
    std::string row_type;  // "rowType"
    std::string description;
    std::uint64_t rows = 0;  // rows of that type and description
    double amount = 0.0;     // their summed amount
};

// Cells of one column of a report that held text yet could not be read as written: what they
// fed counts them as nothing (or, for a SKU a spreadsheet shortened, as another SKU).
struct UnreadableValue {
    std::string report;  // the report's label, e.g. "orders report"
    std::string column;
    std::uint64_t cells = 0;
    std::uint64_t first_line = 0;  // "firstLine", the file's line of the first such cell
    std::string first_text;        // "firstText", that cell's text (a long one cut short)
    std::string consequence;       // what the figures lose
};

// Build with build_format_check.
struct FormatCheck {
    std::vector<FormatIssue> missing_columns;              // "missingColumns"
    std::vector<UnknownColumn> unknown_columns;            // "unknownColumns"
    std::vector<UnrecognisedCharge> unrecognised_charges;  // "unrecognisedCharges"
    std::vector<UnreadableValue> unreadable_values;        // "unreadableValues"
    double unrecognised_total = -0.0;                      // "unrecognisedTotal"
    bool clean = true;
};

struct MarketplaceReport {
    std::string marketplace;                       // "amazon" or "flipkart"
    std::uint64_t orders_processed = 0;            // "ordersProcessed"
    OrderCounts order_counts;                      // "orderCounts"
    std::int64_t total_units_sold = 0;             // "totalUnitsSold"; derived: total_units_sold()
    std::uint64_t transaction_rows_processed = 0;  // "transactionRowsProcessed"
    DateRange orders_date_range;                   // "ordersDateRange"
    std::optional<std::string> orders_month;       // "ordersMonth", "%Y-%m"
    DateRange date_range;                          // "dateRange"
    Coverage coverage;
    RevenueSummary revenue;
    ChargeSummary fees;
    TaxSummary taxes;
    RefundSummary refunds;
    double ad_spend = 0.0;              // "adSpend", a positive amount
    ChargeSummary other_charges;        // "otherCharges"
    double net_settlement_total = 0.0;  // "netSettlementTotal"
    double transfers_to_bank = 0.0;     // "transfersToBank"
    RecoverableSummary leakage;
    std::vector<SkuRow> sku_breakdown;            // "skuBreakdown"
    std::vector<StateRow> state_breakdown;        // "stateBreakdown"
    std::vector<MultiSkuOrder> multi_sku_orders;  // "multiSkuOrders"
    FormatCheck format_check;                     // "formatCheck"
};

// The answer of the two preview commands.
struct ReportPreview {
    std::uint64_t rows = 0;                    // data rows of the file
    std::optional<std::string> first_date;     // "firstDate", "%Y-%m-%d"
    std::optional<std::string> last_date;      // "lastDate", "%Y-%m-%d"
    std::optional<std::string> month;          // "%Y-%m", holds at least 80 % of the dated rows
    std::optional<std::string> busiest_month;  // "busiestMonth", "%Y-%m"
};

// --- Constructors -------------------------------------------------------------------------------

ResultLine result_line(std::string_view key, std::string_view label, double amount);
// A breakdown line: of_which is true, so it never counts towards its summary's total.
ResultLine of_which_line(std::string_view key, std::string_view label, double amount);

// Takes the lists over. Sorts the charges by absolute amount, largest first (stable), and fills
// unrecognised_total (-0.0 plus every absolute amount in that order) and clean (all four lists
// empty). The unreadable values keep the order given.
FormatCheck build_format_check(std::vector<FormatIssue> missing_columns,
                               std::vector<UnknownColumn> unknown_columns,
                               std::vector<UnrecognisedCharge> unrecognised_charges,
                               std::vector<UnreadableValue> unreadable_values = {});

// --- Derived fields: every producer calls these rather than computing them itself --------------

// -0.0 plus the amount of each line not marked of_which, in list order.
double charge_total(const std::vector<ResultLine>& lines);
// A summary of the given lines with its total filled.
ChargeSummary charge_summary(std::vector<ResultLine> lines);
void finalise_charge_summary(ChargeSummary& summary);

// successful = delivered + in_transit + pending (saturating);
// return_rate = (returned + rto) / total * 100, 0.0 when total is 0. `total` is left as given.
void finalise_order_counts(OrderCounts& counts);

// gross_revenue = product_sales + shipping_credits + promotional_rebates.
void finalise_revenue(RevenueSummary& revenue);

// return_rate = (orders_returned + orders_rto) / orders_total * 100, 0.0 when orders_total < 1.
void finalise_sku_row(SkuRow& row);
// return_rate = (returned + rto) / orders_total * 100, 0.0 when orders_total <= 0.
void finalise_state_row(StateRow& row);

// The sum of units_sold over the rows, saturating at the i64 limits.
std::int64_t total_units_sold(const std::vector<SkuRow>& rows);

// --- Amounts too large to add up ----------------------------------------------------------------

// How many money figures of the report are infinite or NaN.
std::size_t non_finite_amounts(const MarketplaceReport& report);

// The analysis's failure when finite amounts of a report added up past the range of a double;
// `report` is its name in the possessive, e.g. "transaction report's".
std::string amounts_too_large_message(std::string_view report);

// --- JSON ---------------------------------------------------------------------------------------

// Compact JSON, keys in declaration order, every field present. The record is consumed.
std::string serialize_marketplace_report(MarketplaceReport&& report);

// The most bytes the texts of one report may take in its JSON, quotes and escapes included: the
// answer is built whole in memory, and a few short cells naming one long text many times over
// would otherwise ask for gigabytes.
inline constexpr std::uint64_t kReportTextBudget = std::uint64_t{1} << 30;
inline constexpr std::string_view kReportTooLargeMessage =
    "The report is too large to show: its texts add up to more than 1 GB.";

// The bytes the report's texts take in its JSON (json_string_size of each written text); counting
// stops once past `stop_after`, answering a figure above it.
std::uint64_t report_text_json_bytes(const MarketplaceReport& report,
                                     std::uint64_t stop_after = UINT64_MAX);

// serialize_marketplace_report, or kReportTooLargeMessage when the texts pass `budget`; nothing
// large is built then.
Result<std::string> marketplace_report_json(MarketplaceReport&& report,
                                            std::uint64_t budget = kReportTextBudget);
std::string serialize_report_preview(ReportPreview&& preview);

// One writer per record: each appends one JSON object to `out`.
void serialize_order_counts(std::string& out, const OrderCounts& value);
void serialize_date_range(std::string& out, const DateRange& value);
void serialize_coverage(std::string& out, const Coverage& value);
void serialize_revenue_summary(std::string& out, const RevenueSummary& value);
void serialize_result_line(std::string& out, const ResultLine& value);
void serialize_charge_summary(std::string& out, const ChargeSummary& value);
void serialize_tax_summary(std::string& out, const TaxSummary& value);
void serialize_refund_summary(std::string& out, const RefundSummary& value);
void serialize_unsettled_order(std::string& out, const UnsettledOrder& value);
void serialize_fee_outlier(std::string& out, const FeeOutlier& value);
void serialize_recoverable_summary(std::string& out, const RecoverableSummary& value);
void serialize_sku_row(std::string& out, const SkuRow& value);
void serialize_state_row(std::string& out, const StateRow& value);
void serialize_multi_sku_line(std::string& out, const MultiSkuLine& value);
void serialize_multi_sku_order(std::string& out, const MultiSkuOrder& value);
void serialize_format_issue(std::string& out, const FormatIssue& value);
void serialize_unknown_column(std::string& out, const UnknownColumn& value);
void serialize_unrecognised_charge(std::string& out, const UnrecognisedCharge& value);
void serialize_unreadable_value(std::string& out, const UnreadableValue& value);
void serialize_format_check(std::string& out, const FormatCheck& value);
void serialize_marketplace_report(std::string& out, const MarketplaceReport& value);
void serialize_report_preview(std::string& out, const ReportPreview& value);

}  // namespace zt
