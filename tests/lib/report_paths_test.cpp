// Paths that are not regular files, or that hold a NUL byte, given to every command that reads a
// report: each is refused at once with the command's own wording, and the host goes on serving.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "lib/dispatcher.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

std::string source_file(const std::string& relative) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

struct Case {
    const char* command;
    nlohmann::json args;
    std::string error;
};

// Every command that reads a report, given `path` for each of its report paths in turn (the
// others real reports), and the answer its own wording gives when the path is refused for
// `reason`.
std::vector<Case> reading_cases(const std::string& path, const std::string& reason) {
    const std::string amazon_orders = source_file("parser/month_with_edge_rows/orders.txt");
    const std::string fk_orders = source_file("flipkart/worked_example/orders.xlsx");
    const std::string fk_settlement = source_file("flipkart/worked_example/settlement.xlsx");
    const std::string sheet = "Could not open " + path + " as a spreadsheet: " + reason;
    return {
        {"preview_orders_file", {{"path", path}}, "Could not open that file: " + reason},
        {"preview_transactions_file", {{"path", path}}, "Could not open that file: " + reason},
        {"parse_amazon_reports",
         {{"ordersReportPath", path}, {"transactionsReportPath", path}},
         "Failed to parse orders report: " + reason},
        {"parse_amazon_reports",
         {{"ordersReportPath", amazon_orders}, {"transactionsReportPath", path}},
         "Failed to parse transactions report: " + reason},
        {"count_flipkart_orders_rows", {{"path", path}}, sheet},
        {"count_flipkart_settlement_rows", {{"path", path}}, sheet},
        {"parse_flipkart_reports",
         {{"ordersReportPath", path}, {"settlementReportPaths", {fk_settlement}}},
         sheet},
        {"parse_flipkart_reports",
         {{"ordersReportPath", fk_orders}, {"settlementReportPaths", {fk_settlement, path}}},
         sheet},
        {"parse_flipkart_reports",
         {{"ordersReportPath", fk_orders},
          {"settlementReportPaths", {fk_settlement}},
          {"adsReportPath", path}},
         "Could not read the ads report: " + reason},
    };
}

// Sends each case to the host and expects its refusal (a host that waited on the path's other end,
// or read a device without end, would never answer).
void expect_refusals(testing::Child& child, const std::vector<Case>& cases, int& id) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const nlohmann::json request = {{"id", id}, {"cmd", c.command}, {"args", c.args}};
        ASSERT_TRUE(child.send(request.dump()));
        std::string line;
        ASSERT_TRUE(child.read_line_within(line, testing::answer_budget_ms)) << "no answer";
        const nlohmann::json expected = {{"id", id}, {"ok", false}, {"error", c.error}};
        EXPECT_EQ(nlohmann::json::parse(line), expected);
        ++id;
    }
}

// The host is up and answering before the cases are sent.
void warm_up(testing::Child& child) {
    ASSERT_TRUE(child.send(R"({"id": "warm-up", "cmd": "no_such_command", "args": {}})"));
    std::string line;
    ASSERT_TRUE(child.read_line_within(line, testing::answer_budget_ms));
}

// Still serving: a real report is previewed as before.
void expect_still_serving(testing::Child& child, int id) {
    const nlohmann::json request = {
        {"id", id},
        {"cmd", "preview_orders_file"},
        {"args", {{"path", source_file("parser/month_with_edge_rows/orders.txt")}}}};
    ASSERT_TRUE(child.send(request.dump()));
    std::string line;
    ASSERT_TRUE(child.read_line_within(line, testing::answer_budget_ms));
    const nlohmann::json answer = nlohmann::json::parse(line);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["value"]["rows"], 11);
}

// A command added to the table that reads a report file needs its cases in `reading_cases`.
TEST(ReportPaths, EveryCommandThatReadsAReportHasItsCases) {
    const std::set<std::string_view> reads_no_report = {"parse_sample_reports",
                                                        "write_sample_files_to", "write_text_file"};
    std::set<std::string_view> covered;
    for (const Case& c : reading_cases("report", "reason")) covered.insert(c.command);
    for (const CommandEntry& entry : command_table()) {
        if (reads_no_report.contains(entry.name)) continue;
        EXPECT_TRUE(covered.contains(entry.name))
            << entry.name << " reads a report file: add its cases to `reading_cases` in "
            << "tests/lib/report_paths_test.cpp, or name it in `reads_no_report` if it reads none";
    }
}

TEST(ReportPaths, PipesDevicesSocketsAndFoldersAreRefusedAndTheHostGoesOn) {
    if (!fs::exists(testing::headless_binary())) GTEST_SKIP() << "zentally-headless is not built";
    const fs::path dir =
        fs::temp_directory_path() / ("zt-report-paths-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = (dir / "sock").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::vector<std::string> paths = {fifo, (dir / "folder").string(), "/dev/zero",
                                            socket_path};
    testing::Child child(dir.string());
    warm_up(child);
    int id = 0;
    for (const std::string& path : paths) {
        expect_refusals(child, reading_cases(path, "it is not a regular file"), id);
    }
    expect_still_serving(child, id);

    ::close(sock);
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
    fs::remove_all(dir);
}

TEST(ReportPaths, PathsWithANulByteAreRefusedRatherThanCutShort) {
    if (!fs::exists(testing::headless_binary())) GTEST_SKIP() << "zentally-headless is not built";
    const fs::path dir = fs::temp_directory_path() / ("zt-nul-paths-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string nul(1, '\0');
    // Cut at the NUL, each names a real report (the extension after it would choose the format),
    // a folder or nothing at all.
    const std::vector<std::string> paths = {
        source_file("parser/month_with_edge_rows/orders.txt") + nul + ".xlsx",
        source_file("flipkart/worked_example/orders.xlsx") + nul + ".txt",
        source_file("flipkart/worked_example/settlement.xlsx") + nul,
        dir.string() + nul + "/orders.xls",
        nul + "orders.txt",
    };
    testing::Child child(dir.string());
    warm_up(child);
    int id = 0;
    for (const std::string& path : paths) {
        expect_refusals(child, reading_cases(path, "the path holds a NUL character"), id);
    }
    expect_still_serving(child, id);

    child.close_input();
    EXPECT_EQ(child.wait(), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zt
