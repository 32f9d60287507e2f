// parse_amazon_reports end to end: the golden month, the hand-worked figures behind it, and the
// wrapping of reader failures.

#include "parser/amazon_report.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "lib/dispatcher.hpp"
#include "parser/orders_report.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Resolves a file in one case folder under the source tree's parser fixtures. ZT_SOURCE_DIR comes
// from the build, so the tests run from any working directory.
fs::path fixture(const std::string& case_name, const std::string& file) {
    return fs::path(ZT_SOURCE_DIR) / "tests/fixtures/parser" / case_name / file;
}

// Reads the whole file as raw bytes. Binary mode keeps CR characters, so golden comparisons see
// line ends exactly as stored. A file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes verbatim and truncates any earlier content. It is used both to make scratch
// reports and to regenerate golden files.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Builds the argument object that the parse_amazon_reports command takes: the two report paths
// under ordersReportPath and transactionsReportPath.
nlohmann::json command_args(const fs::path& orders, const fs::path& transactions) {
    return {{"ordersReportPath", orders.string()},
            {"transactionsReportPath", transactions.string()}};
}

// The command as the page reaches it, through the dispatcher.
Result<std::string> parse_amazon_reports_command(const nlohmann::json& args) {
    // Unwraps the dispatcher's outer optional without a check. CasesAnswerTheirCommittedJson
    // asserts that this command name gets an answer.
    return dispatch_command(CommandRequest{"parse_amazon_reports", args}).value();
}

// A scratch folder per test, removed afterwards.
class ScratchDir {
public:
    // The folder name joins the test's name and the process id, so different tests and concurrent
    // runs never share a folder. Any leftover folder of the same name is removed before it is
    // recreated empty.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / ("zt-amazon-report-" + std::string(info->name()) + "-" +
                                             std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Removes the folder and everything written into it, including files a failing test left
    // behind.
    ~ScratchDir() { fs::remove_all(path_); }
    // Writes a file into the folder and returns its path, so one call both makes a fixture and
    // names it.
    fs::path file(const std::string& name, const std::string& bytes) const {
        fs::path p = path_ / name;
        write_bytes(p, bytes);
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Each case folder holds orders.txt, transactions.csv and the answer, expected.json.
TEST(AmazonReportGolden, CasesAnswerTheirCommittedJson) {
    // Both fixture cases get the same check. Each literal becomes its own std::string for the
    // trace and the paths.
    for (const std::string case_name : {"month_reconciliation", "empty_month"}) {
        SCOPED_TRACE(case_name);
        // Through the dispatcher, as the page and zentally-headless reach it.
        const nlohmann::json args =
            command_args(fixture(case_name, "orders.txt"), fixture(case_name, "transactions.csv"));
        auto answer = dispatch_command(CommandRequest{"parse_amazon_reports", args});
        // Checks the two layers in turn: first that the dispatcher answered at all, then that the
        // Result inside it succeeded.
        ASSERT_TRUE(answer.has_value());
        const Result<std::string>& json = *answer;
        ASSERT_TRUE(json.ok()) << json.error();
        const fs::path expected = fixture(case_name, "expected.json");
        // Regenerate with ZT_UPDATE_GOLDEN=1, then check the figures against README.md by hand.
        if (std::getenv("ZT_UPDATE_GOLDEN") != nullptr) write_bytes(expected, json.value() + "\n");
        // The committed file ends in a newline that the answer lacks, so one is appended before
        // comparing.
        EXPECT_EQ(json.value() + "\n", read_bytes(expected));
    }
}

// The same answer through zentally-headless, as the page's integration tests and scripts see it.
TEST(AmazonReportGolden, MonthReconciliationThroughTheHeadlessHost) {
    // The host executable is looked for in the build tree. The test is skipped, not failed, when
    // that target was not built.
    const fs::path exe = fs::path(ZT_BINARY_DIR) / "zentally-headless";
    if (!fs::exists(exe)) GTEST_SKIP() << exe << " is not built";
    ScratchDir dir;
    const std::string case_name = "month_reconciliation";
    // One request object. The id 7 must come back in the reply envelope checked below.
    nlohmann::json request = {{"id", 7},
                              {"cmd", "parse_amazon_reports"},
                              {"args", command_args(fixture(case_name, "orders.txt"),
                                                    fixture(case_name, "transactions.csv"))}};
    // Requests are newline-terminated JSON lines fed to the host's standard input.
    const fs::path input = dir.file("requests.jsonl", request.dump() + "\n");
    // XDG_DATA_HOME points into the scratch folder, so anything the host keeps under its data home
    // is deleted with the folder. Each path is single-quoted for the shell.
    const std::string command = "XDG_DATA_HOME='" + dir.path().string() + "' '" + exe.string() +
                                "' < '" + input.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string answer;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.append(buffer, n);
    // pclose gives the shell's wait status. Zero means the host exited normally with code 0.
    ASSERT_EQ(::pclose(pipe), 0);
    const std::string expected = read_bytes(fixture(case_name, "expected.json"));
    // The golden JSON without its final newline becomes the value field. For a golden file
    // "{...}\n" the expected line is {"id":7,"ok":true,"value":{...}} followed by one newline.
    EXPECT_EQ(answer,
              "{\"id\":7,\"ok\":true,\"value\":" + expected.substr(0, expected.size() - 1) + "}\n");
}

// The figures README.md works out by hand, read from the record rather than from the golden
// text, so that a golden file regenerated from a wrong answer still fails here.
TEST(AmazonReportGolden, MonthReconciliationHoldsTheHandWorkedFigures) {
    const std::string case_name = "month_reconciliation";
    auto parsed = parse_amazon_reports(fixture(case_name, "orders.txt").string(),
                                       fixture(case_name, "transactions.csv").string());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The record is read directly rather than through the dispatcher, so fields are compared as
    // numbers and strings, not as serialized text.
    const MarketplaceReport& r = parsed.value();

    EXPECT_EQ(r.orders_processed, 20u);
    EXPECT_EQ(r.order_counts.total, 21u);
    EXPECT_EQ(r.order_counts.delivered, 13u);
    EXPECT_EQ(r.order_counts.returned, 3u);
    EXPECT_EQ(r.order_counts.successful, 15u);
    EXPECT_EQ(r.total_units_sold, 28);
    EXPECT_EQ(r.transaction_rows_processed, 34u);
    EXPECT_EQ(r.orders_month, "2026-08");
    EXPECT_EQ(r.orders_date_range.start, "2026-07-30");
    EXPECT_EQ(r.date_range.end, "2026-09-10");

    // Money totals are sums of doubles, so they are compared within 1e-9 rather than exactly.
    EXPECT_NEAR(r.revenue.gross_revenue, 2910.0, 1e-9);
    EXPECT_NEAR(r.taxes.tcs, 25.5, 1e-9);
    EXPECT_NEAR(r.taxes.tds, 4.0, 1e-9);
    EXPECT_NEAR(r.fees.total, 1131.0, 1e-9);
    EXPECT_NEAR(r.other_charges.total, 510.0, 1e-9);
    EXPECT_EQ(r.other_charges.lines.size(), 4u);
    EXPECT_NEAR(r.net_settlement_total, 2299.0, 1e-9);
    EXPECT_NEAR(r.transfers_to_bank, 3000.0, 1e-9);

    EXPECT_NEAR(r.leakage.unsettled_value, 941.0, 1e-9);
    ASSERT_EQ(r.leakage.unsettled_orders.size(), 5u);
    // The first unsettled order carries an estimated price. As OwnPriceOrTheSkuAveragePerUnit
    // shows, an estimate is the SKU's sales divided by its units.
    EXPECT_EQ(r.leakage.unsettled_orders[0].item_price, 375.0);
    EXPECT_TRUE(r.leakage.unsettled_orders[0].price_is_estimated);
    ASSERT_EQ(r.leakage.fee_outliers.size(), 1u);
    EXPECT_EQ(r.leakage.fee_outliers[0].order_id, "402-1000024-1000024");
    EXPECT_EQ(r.leakage.fee_outlier_excess, 50.0);
    EXPECT_NEAR(r.leakage.pending_release, 100.0, 1e-9);

    EXPECT_EQ(r.coverage.trailing_days, 16);
    EXPECT_EQ(r.coverage.leading_gap_days, 2);
    EXPECT_EQ(r.coverage.orders_before_payments_start, 1u);
    EXPECT_FALSE(r.coverage.sufficient);

    ASSERT_EQ(r.sku_breakdown.size(), 8u);
    // A SKU can stand in the breakdown with an empty product name.
    EXPECT_EQ(r.sku_breakdown[5].sku, "KT-GHOST");
    EXPECT_EQ(r.sku_breakdown[5].product_name, "");
    ASSERT_EQ(r.state_breakdown.size(), 8u);
    EXPECT_EQ(r.state_breakdown[1].state, "TAMILNADU");
    EXPECT_EQ(r.state_breakdown[1].orders_total, 4);
    ASSERT_EQ(r.multi_sku_orders.size(), 4u);
    EXPECT_EQ(r.multi_sku_orders[3].order_id, "402-1000005-1000005");
    // A cancelled order still appears among the multi-SKU orders, with its status text as written.
    EXPECT_EQ(r.multi_sku_orders[3].status, "Cancelled");
    EXPECT_EQ(r.format_check.unrecognised_total, 130.0);
}

// A tab-separated orders header shared by the tests below. Its columns must match the field order
// of kOrdersLine.
const std::string kOrdersHeader =
    "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\titem-price\titem-tax\t"
    "ship-state\tproduct-name\tasin\n";
// One shipped line. Its fields run 20, 26, 8, 4, 2, 7, 6 and 7 bytes with their tabs, so "Thing"
// occupies bytes 80 to 84 and byte 85 is the tab after it. The quote cases slice at exactly these
// offsets.
const std::string kOrdersLine =
    "402-1234567-1234567\t2026-08-03T10:00:00+00:00\tShipped\tA-1\t1\t118.00\t18.00\t"
    "Kerala\tThing\tB0A\n";
// A preamble line, then the header, then one Order row for the same order and SKU as kOrdersLine,
// dated the day after its purchase, with product sales of 100.
const std::string kTransactions =
    "\"Preamble\"\n"
    "\"date/time\",\"type\",\"order id\",\"sku\",\"product sales\",\"selling fees\",\"total\"\n"
    "\"4 Aug 2026 1:00:00 AM UTC\",\"Order\",\"402-1234567-1234567\",\"A-1\",\"100\","
    "\"-10\",\"90\"\n";

// The readers' texts reach the page behind the command's own words; a failing orders report
// stops the command before the transaction report is looked at.
TEST(AmazonReportFailures, ReaderTextsAreWrapped) {
    // Scratch reports: a good pair, an orders report without sku, a transaction report without
    // total, one without a date/time header, and a path that is never created.
    ScratchDir dir;
    const fs::path orders = dir.file("orders.txt", kOrdersHeader + kOrdersLine);
    const fs::path no_sku = dir.file("no-sku.txt",
                                     "amazon-order-id\tpurchase-date\t"
                                     "order-status\tquantity\n");
    const fs::path transactions = dir.file("tx.csv", kTransactions);
    const fs::path no_total =
        dir.file("no-total.csv", "\"date/time\",\"type\",\"product sales\",\"selling fees\"\n");
    const fs::path no_header = dir.file("no-header.csv", "\"type\",\"total\"\n\"Order\",\"1\"\n");
    const fs::path absent = dir.path() / "absent.csv";

    // The missing-file text comes from the orders reader itself, so the expected message is built
    // from it instead of being written out.
    auto missing_orders = read_amazon_orders((dir.path() / "absent.txt").string());
    ASSERT_FALSE(missing_orders.ok());

    struct Case {
        std::string name;
        fs::path orders;
        fs::path transactions;
        std::string expected;
    };
    // Each expected error is the command's prefix naming the report, followed by the reader's own
    // text. The third case shows the orders report is checked first.
    const Case cases[] = {
        {"orders report without sku", no_sku, transactions,
         "Failed to parse orders report: This does not look like an Amazon orders report — it is "
         "missing the sku column. Check you picked the right file."},
        {"orders report that does not exist, transaction report absent too",
         dir.path() / "absent.txt", absent,
         "Failed to parse orders report: " + missing_orders.error()},
        {"orders failure wins over a bad transaction report", no_sku, no_total,
         "Failed to parse orders report: This does not look like an Amazon orders report — it is "
         "missing the sku column. Check you picked the right file."},
        {"transaction report without total", orders, no_total,
         "Failed to parse transactions report: This does not look like an Amazon transaction "
         "report — it is missing the total column. Check you picked the right file."},
        {"transaction report without a header row", orders, no_header,
         "Failed to parse transactions report: Could not find the header row (expected a column "
         "starting with \"date/time\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = parse_amazon_reports_command(command_args(c.orders, c.transactions));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), c.expected);
    }

    // The well-formed pair still succeeds, so each failure above comes from its bad file alone.
    auto fine = parse_amazon_reports_command(command_args(orders, transactions));
    ASSERT_TRUE(fine.ok()) << fine.error();
}

// A quote left open would once have swallowed the rest of its report (57 orders read as 0, ad
// spend as 0): it opens no quoted field, so the field reads as written and every line after it
// stays a record of its own.
TEST(AmazonReportFailures, AQuoteNeverClosedReadsAsWritten) {
    ScratchDir dir;
    // A second order placed after the damaged line. The "total":2 checks prove it was still read
    // as its own record.
    const std::string second_line =
        "402-7654321-7654321\t2026-08-04T10:00:00+00:00\tShipped\tA-2\t1\t50.00\t5.00\t"
        "Goa\tOther\tB0B\n";
    const fs::path orders = dir.file("orders.txt", kOrdersHeader + kOrdersLine);
    const fs::path transactions = dir.file("tx.csv", kTransactions);
    // Turns every LF into CR, giving a file with CR-only line ends.
    const auto cr_only = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', '\r');
        return text;
    };
    // A later Order row with product sales of 10. When it is counted, product sales become 100 +
    // 10 = 110.
    const std::string tx_row =
        "\"5 Aug 2026 1:00:00 AM UTC\",\"Order\",\"402-1234567-1234567\",\"A-1\",\"10\","
        "\"-1\",\"9\"\n";
    struct Case {
        std::string name;
        std::string orders;        // empty: the well-formed file
        std::string transactions;  // the same
        std::vector<std::string> in_answer;
    };
    // Cases in order: a lone quote inserted at byte 80 before "Thing"; a stray quote after the
    // last line; "Thing" properly quoted, with substr(85) dropping the bare name; tx_row with its
    // closing quote and newline cut off and a newline put back; and a CR-only report ending in an
    // unclosed quote line.
    const std::vector<Case> cases = {
        {"a product name opening a quote",
         kOrdersHeader + kOrdersLine.substr(0, 80) + "\"" + kOrdersLine.substr(80) + second_line,
         "",
         {"\"productName\":\"\\\"Thing\"", "\"total\":2,"}},
        {"the last field of the orders report", kOrdersHeader + kOrdersLine + "\"", "", {}},
        {"the product name closed",
         kOrdersHeader + kOrdersLine.substr(0, 80) + "\"Thing\"" + kOrdersLine.substr(85) +
             second_line,
         "",
         {"\"productName\":\"Thing\"", "\"total\":2,"}},
        // The amount reads without its opening quote; the row counts.
        {"a transaction row missing its closing quote",
         "",
         kTransactions + tx_row.substr(0, tx_row.size() - 2) + "\n",
         {"\"productSales\":110.0,"}},
        {"CR-only line ends", "", cr_only(kTransactions + "\"x\n"), {"\"productSales\":100.0,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty case field selects the good file. o.txt and t.csv are overwritten on each case
        // that needs them.
        const fs::path o = c.orders.empty() ? orders : dir.file("o.txt", c.orders);
        const fs::path t =
            c.transactions.empty() ? transactions : dir.file("t.csv", c.transactions);
        auto answer = parse_amazon_reports_command(command_args(o, t));
        ASSERT_TRUE(answer.ok()) << answer.error();
        for (const std::string& part : c.in_answer) {
            // Each expected fragment only has to appear somewhere in the JSON answer, and a
            // missing one prints the whole answer.
            EXPECT_NE(answer->find(part), std::string::npos) << part << " in " << *answer;
        }
    }
}

// A transaction report whose lines end in CR alone finds its header as the orders report does,
// and answers what the same report with LF or CR LF line ends answers.
TEST(AmazonReportLineEnds, EveryLineEndGivesTheSameAnswer) {
    ScratchDir dir;
    const fs::path orders = dir.file("orders.txt", kOrdersHeader + kOrdersLine);
    // The LF report gives the baseline answer that every other line ending must reproduce exactly.
    auto line_feed =
        parse_amazon_reports_command(command_args(orders, dir.file("lf.csv", kTransactions)));
    ASSERT_TRUE(line_feed.ok()) << line_feed.error();
    for (const std::string ending : {"\r", "\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(ending));
        std::string text;
        // Rewrites each LF of kTransactions as the current ending and leaves every other byte as
        // it is.
        for (char c : kTransactions) c == '\n' ? text += ending : text += c;
        auto answer = parse_amazon_reports_command(command_args(orders, dir.file("t.csv", text)));
        ASSERT_TRUE(answer.ok()) << answer.error();
        // The whole serialized answer must be identical, not just its figures.
        EXPECT_EQ(*answer, *line_feed);
        // The orders report too.
        std::string orders_text;
        // Converts the orders report in the same way, so that the case with both files converted
        // is checked too.
        for (char c : kOrdersHeader + kOrdersLine)
            c == '\n' ? orders_text += ending : orders_text += c;
        auto both = parse_amazon_reports_command(
            command_args(dir.file("o.txt", orders_text), dir.file("t.csv", text)));
        ASSERT_TRUE(both.ok()) << both.error();
        EXPECT_EQ(*both, *line_feed);
    }
}

// An orders report of one endless line (320 MB of it, sparse, so the test writes nothing) is
// refused as too long, within twice the file's size and 300 MB: run in a child whose address
// space is capped there.
TEST(AmazonReportFailures, ALineTooLongToHoldIsRefusedWithinTheMemoryGoal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an uncapped address space";
#else
    ScratchDir dir;
    // 320 MiB, written as 320 shifted left by 20.
    const std::uintmax_t size = std::uintmax_t{320} << 20;
    // Each file stops in the middle of a line: the orders report after an order id and a tab, the
    // transaction report after a row's first field. Resizing pads the line with zero bytes up to
    // 320 MiB.
    const fs::path endless_orders = dir.file("endless.txt", kOrdersHeader + "403-1\t");
    const fs::path endless_transactions =
        dir.file("endless.csv", kTransactions + "\"4 Aug 2026 1:00:00 AM UTC\",");
    // With no line end at all, the header search stops at the same limit.
    const fs::path no_line_end = dir.file("no-line-end.csv", "\"Date Range Report\"");
    for (const fs::path& path : {endless_orders, endless_transactions, no_line_end}) {
        fs::resize_file(path, size);
    }
    const fs::path orders = dir.file("orders.txt", kOrdersHeader + kOrdersLine);
    const fs::path transactions = dir.file("tx.csv", kTransactions);
    const fs::path answer_path = dir.path() / "answer.txt";
    // Forking confines the address-space cap to the child. The parent stays uncapped and reads the
    // outcome from a file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The cap is twice the file size plus 300 MiB: 640 + 300 = 940 MiB.
        const auto cap = static_cast<rlim_t>(2 * size + (std::uintmax_t{300} << 20));
        rlimit limit{cap, cap};
        // With RLIMIT_AS set, any allocation that would push the child past 940 MiB fails instead
        // of succeeding.
        setrlimit(RLIMIT_AS, &limit);
        std::string text;
        for (const auto& [o, t] :
             {std::pair{endless_orders, transactions}, std::pair{orders, endless_transactions},
              std::pair{orders, no_line_end}}) {
            auto answer = parse_amazon_reports_command(command_args(o, t));
            // Records one line per pair, either "ok" or the error text, because the child cannot
            // report gtest expectations to the parent.
            text += (answer.ok() ? std::string("ok") : answer.error()) + "\n";
        }
        write_bytes(answer_path, text);
        // _exit ends the forked copy of the test runner without running exit handlers or static
        // destructors.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Fails if the child was killed instead of exiting, for example by an allocation that the cap
    // refused.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read_bytes(answer_path),
              "Failed to parse orders report: Line 2 of the orders report is longer than 64 MB, "
              "which is too long to read. Export the report again.\n"
              "Failed to parse transactions report: Line 4 of the transaction report is longer "
              "than 64 MB, which is too long to read. Export the report again.\n"
              "Failed to parse transactions report: Line 1 of the transaction report is longer "
              "than 64 MB, which is too long to read. Export the report again.\n");
#endif
}

// Finite amounts whose sum passes the range of a double fail the analysis, naming the report,
// instead of answering a figure the page would show as zero. An "inf" cell keeps its null.
TEST(AmazonReportFailures, AmountsTooLargeToAddUpNameTheirReport) {
    ScratchDir dir;
    const std::string tx_header =
        "\"date/time\",\"type\",\"order id\",\"sku\",\"product sales\",\"shipping credits\","
        "\"selling fees\",\"total\"\n";
    // Builds an Order row with the given product sales, shipping credits and total, and a fixed
    // selling fee of -10.
    const auto tx_row = [](const std::string& sales, const std::string& shipping,
                           const std::string& total) {
        return "\"4 Aug 2026 1:00:00 AM UTC\",\"Order\",\"402-1234567-1234567\",\"A-1\",\"" +
               sales + "\",\"" + shipping + "\",\"-10\",\"" + total + "\"\n";
    };
    const fs::path orders = dir.file("orders.txt", kOrdersHeader + kOrdersLine);
    // An item price of 1e308 appears twice in huge.txt. Their sum, 2e308, is beyond the largest
    // double (about 1.8e308), although each price alone is finite.
    const std::string huge_line =
        "402-1234567-1234567\t2026-08-03T10:00:00+00:00\tShipped\tA-1\t1\t1e308\t0\t"
        "Kerala\tThing\tB0A\n";
    const fs::path huge_orders = dir.file("huge.txt", kOrdersHeader + huge_line + huge_line);
    const fs::path transactions = dir.file("tx.csv", kTransactions);
    const std::string too_large =
        " amounts are too large to add up: their total is beyond the largest number Zentally "
        "can work with, so check the report for a wrongly written amount.";
    struct Case {
        std::string name;
        fs::path orders;
        std::string transactions;
        std::string error;  // empty: the report is answered
    };
    // Overflowing sums name their report: two sales of 1e308; sales plus shipping in one row, each
    // 1e308; and two totals of 1.7e308. A literal inf cell is not an overflow, and +1e308 plus
    // -1e308 adds up to 0.
    const Case cases[] = {
        {"product sales 1e308 twice", orders,
         tx_header + tx_row("1e308", "0", "1") + tx_row("1e308", "0", "1"),
         "The transaction report's" + too_large},
        {"each column finite, their gross revenue not", orders,
         tx_header + tx_row("1e308", "1e308", "1"), "The transaction report's" + too_large},
        {"totals 1.7e308 twice", orders,
         tx_header + tx_row("1", "0", "1.7e308") + tx_row("1", "0", "1.7e308"),
         "The transaction report's" + too_large},
        {"item prices 1e308 twice", huge_orders, kTransactions, "The orders report's" + too_large},
        {"an inf cell stays a null figure", orders, tx_header + tx_row("inf", "0", "1"), ""},
        {"huge amounts that cancel out", orders,
         tx_header + tx_row("1e308", "0", "1") + tx_row("-1e308", "0", "1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // case.csv is overwritten on each case, and the orders path comes from the case.
        const fs::path tx = dir.file("case.csv", c.transactions);
        auto answer = parse_amazon_reports_command(command_args(c.orders, tx));
        if (c.error.empty()) {
            EXPECT_TRUE(answer.ok()) << answer.error();
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), c.error);
        }
    }
    // Read directly, the inf cell's product sales hold infinity in the record, while the command
    // above still answered successfully.
    auto inf_cell = parse_amazon_reports(
        orders.string(), dir.file("inf.csv", tx_header + tx_row("inf", "0", "1")).string());
    ASSERT_TRUE(inf_cell.ok());
    EXPECT_EQ(inf_cell->revenue.product_sales, std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace zt
