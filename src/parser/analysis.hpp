#pragma once
// The reconciliation of an Amazon month: fee and account-charge lines, order counts, money still
// owed (unsettled order lines), weight-handling fees far above a SKU's usual fee, the coverage
// count and the format check, each from the two readers' results.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/date_time.hpp"
#include "common/parse.hpp"
#include "common/report.hpp"
#include "parser/orders_report.hpp"
#include "parser/text_pool.hpp"
#include "parser/transactions_report.hpp"

namespace zt {

// A line bought after this is too recent to expect its payment in the report.
inline constexpr std::int64_t kSettlementWindowSeconds = 21 * 24 * 60 * 60;

// A weight-handling fee above this multiple of the SKU's typical fee is an outlier; groups
// smaller than kFeeOutlierMinCharges have no typical fee.
inline constexpr double kFeeOutlierFactor = 1.2;
inline constexpr std::size_t kFeeOutlierMinCharges = 4;

// The last payment less 21 days; none without a last payment, and none when the date would
// leave the calendar's range (then no line is unsettled).
std::optional<DateTime> settlement_cutoff(const std::optional<DateTime>& last_payment_at);

// The unsettled entry of one order line: a line that is not cancelled, whose order the
// transaction report never counted, bought between the first payment and the cutoff (both
// included). Its price is the line's own when above 0, else the SKU's average per unit sold.
std::optional<UnsettledOrder> unsettled_order_row(const OrderRow& row,
                                                  const TransactionTotals& payments,
                                                  const std::optional<DateTime>& cutoff,
                                                  const AmazonOrders& orders);

// Every unsettled line in file order, then sorted by price, largest first (stable).
std::vector<UnsettledOrder> unsettled_orders(const AmazonOrders& orders,
                                             const TransactionTotals& payments,
                                             const std::optional<DateTime>& cutoff);

// Per SKU with at least four charges and a typical fee (the sorted fees' element at n / 2)
// above 0: every charge above 1.2 times the typical fee, sorted by excess, largest first. SKUs
// are visited in the order they first appear, so equal excesses keep that order.
std::vector<FeeOutlier> fee_outliers(const std::vector<WeightHandlingCharge>& charges);

// Distinct order ids of the lines that are not cancelled, were bought on a calendar date before
// the first payment's, and that the transaction report never counted.
std::uint64_t count_orders_before_payments(const std::vector<OrderRow>& order_rows,
                                           const DateTime& first_payment_at,
                                           const TextSet& order_ids_seen);

// The six fee lines, always in this order, with their total (the four non-breakdown lines).
ChargeSummary amazon_fee_summary(const TransactionTotals& payments);

// One line per material account-charge category, in ascending key order, with their total.
ChargeSummary amazon_other_charges(const TransactionTotals& payments);

// Distinct orders per class, with the derived counts filled.
OrderCounts count_order_classes(const TextMap<OrderStatusClass>& classes);

// Both reports' column findings (orders report first) and the transaction report's unrecognised
// charges. Takes the column lists over.
FormatCheck amazon_format_check(AmazonOrders& orders, TransactionTotals& payments);

// -0.0 plus each entry in list order.
double sum_item_prices(const std::vector<UnsettledOrder>& orders);
double sum_excess(const std::vector<FeeOutlier>& outliers);

}  // namespace zt
