// The program's native commands, one entry each: the name, the arguments the dispatcher checks
// before the body runs, and the body.

#include <array>

#include "flipkart/flipkart_report.hpp"
#include "lib/dispatcher.hpp"
#include "lib/write_text_file.hpp"
#include "parser/amazon_report.hpp"
#include "parser/preview_commands.hpp"
#include "samples/sample_reports.hpp"

namespace zt {
namespace {

Result<std::string> write_text_file_command(const nlohmann::json& args) {
    auto written = write_text_file(arg_text(args, "path"), arg_text(args, "contents"));
    if (!written.ok()) return std::move(written).take_error();
    return std::string("null");
}

const std::array table{
    CommandEntry{"parse_amazon_reports",
                 {{"ordersReportPath", ArgKind::text}, {"transactionsReportPath", ArgKind::text}},
                 parse_amazon_reports_command},
    CommandEntry{"preview_orders_file", {{"path", ArgKind::text}}, preview_orders_file_command},
    CommandEntry{
        "preview_transactions_file", {{"path", ArgKind::text}}, preview_transactions_file_command},
    CommandEntry{"parse_flipkart_reports",
                 {{"ordersReportPath", ArgKind::text},
                  {"settlementReportPaths", ArgKind::text_list},
                  {"adsReportPath", ArgKind::optional_text}},
                 parse_flipkart_reports_command},
    CommandEntry{"count_flipkart_orders_rows",
                 {{"path", ArgKind::text}},
                 count_flipkart_orders_rows_command},
    CommandEntry{"count_flipkart_settlement_rows",
                 {{"path", ArgKind::text}},
                 count_flipkart_settlement_rows_command},
    CommandEntry{"parse_sample_reports", {}, parse_sample_reports_command},
    CommandEntry{"write_sample_files_to", {{"dir", ArgKind::text}}, write_sample_files_to_command},
    CommandEntry{"write_text_file",
                 {{"path", ArgKind::text}, {"contents", ArgKind::text}},
                 write_text_file_command},
};

}  // namespace

std::span<const CommandEntry> command_table() {
    return table;
}

}  // namespace zt
