#pragma once
// The command behind Calculate for Flipkart: the orders workbook, every settlement workbook and
// the optional ads report, assembled into the same report record the Amazon analysis fills.

#include <optional>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/result.hpp"
#include "flipkart/orders_sheet.hpp"
#include "flipkart/settlement_sheet.hpp"

namespace zt {

// The fee line of one fee column, when any counted row had a non-zero fee in it.
std::optional<ResultLine> flipkart_fee_line(const FlipkartFeeColumn& column,
                                            const FlipkartAmounts& fee_totals);

// The fee lines in table order, then "Other marketplace fees" for what the marketplace-fee column
// holds beyond them (more than 0.01 either way), then the breakdown line "of which GST on fees";
// the total is the shared charge total.
ChargeSummary flipkart_fees(const SettlementTotals& totals);

// Distinct orders classed by their first row, the settlement reports' returns lifting a row.
OrderCounts flipkart_order_counts(const std::vector<FlipkartOrder>& orders,
                                  const SettlementTotals& totals);

// Reads every file in turn and stops at the first failure: "At least one settlement report is
// needed." before any file is opened; workbook failures unchanged; "Failed to parse the orders
// report: {}"; "Failed to parse {path}: {}" for a settlement sheet; the ads report's own texts.
Result<MarketplaceReport> parse_flipkart_reports(const std::string& orders_report_path,
                                                 const std::vector<std::string>& settlement_paths,
                                                 const std::optional<std::string>& ads_report_path);

}  // namespace zt
