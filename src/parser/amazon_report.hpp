#pragma once
// The command behind Calculate for Amazon: the month's orders report and transaction report,
// reconciled into one report record.

#include <string>

#include "common/report.hpp"
#include "common/result.hpp"
#include "parser/orders_report.hpp"
#include "parser/transactions_report.hpp"

namespace zt {

// Reads the orders report, then the transaction report scoped by the orders' dominant month and
// counted order ids, and assembles the record (marketplace "amazon"). Fails only with a reader's
// text, wrapped as "Failed to parse orders report: {}" (the transaction report is then never
// opened) or "Failed to parse transactions report: {}".
Result<MarketplaceReport> parse_amazon_reports(const std::string& orders_report_path,
                                               const std::string& transactions_report_path);

// The record from both readers' results, the transaction report having been read with the
// orders' dominant month and counted ids as its scope. Consumes both.
MarketplaceReport assemble_amazon_report(AmazonOrders orders, TransactionTotals payments);

}  // namespace zt
