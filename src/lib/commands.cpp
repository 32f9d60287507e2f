// The program's native commands, one entry each: the name, the arguments the dispatcher checks
// before the body runs, and the body. The bodies are the JSON adapters of the analyses: they read
// the checked arguments, call the work with plain values and write its answer as JSON text, so
// that the analyses never see the JSON reader.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/json_writer.hpp"
#include "common/out_of_memory.hpp"
#include "common/report.hpp"
#include "flipkart/flipkart_report.hpp"
#include "flipkart/orders_sheet.hpp"
#include "flipkart/settlement_sheet.hpp"
#include "lib/dispatcher.hpp"
#include "lib/write_text_file.hpp"
#include "parser/amazon_report.hpp"
#include "parser/preview.hpp"
#include "samples/sample_reports.hpp"

namespace zt {
namespace {

using Args = const nlohmann::json&;

// Each answer helper passes a failure through unchanged and turns a success into JSON text; a
// report becomes its JSON object through marketplace_report_json.
Result<std::string> report_answer(Result<MarketplaceReport> report) {
    if (!report.ok()) return std::move(report).take_error();
    return marketplace_report_json(std::move(report).value());
}

Result<std::string> preview_answer(Result<ReportPreview> preview) {
    if (!preview.ok()) return std::move(preview).take_error();
    return serialize_report_preview(std::move(preview).value());
}

// A row count is written as a bare JSON number.
Result<std::string> count_answer(Result<std::uint64_t> rows) {
    if (!rows.ok()) return std::move(rows).take_error();
    std::string out;
    json_append_u64(out, *rows);
    return out;
}

// The written paths become a JSON array of strings, in the order write_sample_files_to returned
// them.
Result<std::string> paths_answer(Result<std::vector<std::string>> paths) {
    if (!paths.ok()) return std::move(paths).take_error();
    std::string out;
    JsonWriter json(out);
    json.begin_array();
    for (const std::string& path : paths.value()) json.value_string(path);
    json.end_array();
    return out;
}

// A command with nothing to return answers the JSON literal null on success.
Result<std::string> null_answer(Result<void> done) {
    if (!done.ok()) return std::move(done).take_error();
    return std::string("null");
}

// Out-of-memory answers in each command's own wording, naming what it was reading.
template <const char* wording, const char* report>
std::string out_of_memory(Args) {
    // Each pair of wording and report gets its own instantiation, so a table entry can name its
    // handler without a capturing lambda.
    return out_of_memory_message(wording, report);
}

// A const char* template argument must name an object with linkage, which is why each text is a
// named array and not a literal.
constexpr char kFailedToParse[] = "Failed to parse the reports";
constexpr char kFailedToParseOrders[] = "Failed to parse the orders report";
constexpr char kFailedToParseSettlement[] = "Failed to parse the settlement report";
constexpr char kCouldNotReadThatFile[] = "Could not read that file";
constexpr char kCouldNotPrepareDemo[] = "Could not prepare the demo report";
constexpr char kAmazonReports[] = "orders and transactions reports";
constexpr char kFlipkartReports[] = "orders and settlement reports";
constexpr char kOrdersReport[] = "orders report";
constexpr char kTransactionsReport[] = "transactions report";
constexpr char kSettlementReport[] = "settlement report";
constexpr char kSampleReports[] = "sample reports";

// The two commands that write rather than read say so.
std::string samples_out_of_memory(Args) {
    return "Could not write the sample files: there is not enough memory to write them.";
}

std::string write_out_of_memory(Args args) {
    // The message quotes the path argument exactly as the page sent it.
    return "Could not write " + arg_text(args, "path") +
           ": there is not enough memory to write it.";
}

// Each entry holds a command name, its argument names and kinds, the body, and the out-of-memory
// answer; command_table exposes the array.
const std::array table{
    CommandEntry{"parse_amazon_reports",
                 {{"ordersReportPath", ArgKind::text}, {"transactionsReportPath", ArgKind::text}},
                 [](Args args) {
                     // Both paths are required texts, and the result is written as the same report
                     // JSON that the Flipkart command produces.
                     return report_answer(
                         parse_amazon_reports(arg_text(args, "ordersReportPath"),
                                              arg_text(args, "transactionsReportPath")));
                 },
                 out_of_memory<kFailedToParse, kAmazonReports>},
    CommandEntry{
        "preview_orders_file",
        {{"path", ArgKind::text}},
        [](Args args) { return preview_answer(preview_orders_file(arg_text(args, "path"))); },
        out_of_memory<kCouldNotReadThatFile, kOrdersReport>},
    CommandEntry{
        "preview_transactions_file",
        {{"path", ArgKind::text}},
        [](Args args) { return preview_answer(preview_transactions_file(arg_text(args, "path"))); },
        out_of_memory<kCouldNotReadThatFile, kTransactionsReport>},
    CommandEntry{"parse_flipkart_reports",
                 {{"ordersReportPath", ArgKind::text},
                  {"settlementReportPaths", ArgKind::text_list},
                  {"adsReportPath", ArgKind::optional_text}},
                 [](Args args) {
                     // settlementReportPaths arrives as a list and adsReportPath may be absent; an
                     // empty list fails inside parse_flipkart_reports before any file is opened.
                     return report_answer(
                         parse_flipkart_reports(arg_text(args, "ordersReportPath"),
                                                arg_text_list(args, "settlementReportPaths"),
                                                arg_optional_text(args, "adsReportPath")));
                 },
                 out_of_memory<kFailedToParse, kFlipkartReports>},
    CommandEntry{
        "count_flipkart_orders_rows",
        {{"path", ArgKind::text}},
        [](Args args) { return count_answer(count_flipkart_orders_rows(arg_text(args, "path"))); },
        out_of_memory<kFailedToParseOrders, kOrdersReport>},
    CommandEntry{"count_flipkart_settlement_rows",
                 {{"path", ArgKind::text}},
                 [](Args args) {
                     // The count comes from the settlement read itself, so rows repeated within
                     // the file are not counted.
                     return count_answer(count_flipkart_settlement_rows(arg_text(args, "path")));
                 },
                 out_of_memory<kFailedToParseSettlement, kSettlementReport>},
    // Whatever the page sends is ignored.
    CommandEntry{"parse_sample_reports",
                 {},
                 [](Args) { return report_answer(parse_sample_reports()); },
                 out_of_memory<kCouldNotPrepareDemo, kSampleReports>},
    CommandEntry{
        "write_sample_files_to",
        {{"dir", ArgKind::text}},
        [](Args args) { return paths_answer(write_sample_files_to(arg_text(args, "dir"))); },
        samples_out_of_memory},
    CommandEntry{"write_text_file",
                 {{"path", ArgKind::text}, {"contents", ArgKind::text}},
                 [](Args args) {
                     // write_text_file's Result<void> becomes null on success, or its error text
                     // on failure.
                     return null_answer(
                         write_text_file(arg_text(args, "path"), arg_text(args, "contents")));
                 },
                 write_out_of_memory},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole program.
std::span<const CommandEntry> command_table() {
    return table;
}

}  // namespace zt
