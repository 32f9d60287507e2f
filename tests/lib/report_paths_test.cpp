// Paths that are not regular files, given to every command that reads a report: each is refused
// at once with the command's own wording, and the host goes on serving.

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

    const std::string amazon_orders = source_file("parser/month_with_edge_rows/orders.txt");
    const std::string fk_orders = source_file("flipkart/worked_example/orders.xlsx");
    const std::string fk_settlement = source_file("flipkart/worked_example/settlement.xlsx");
    const std::string reason = "it is not a regular file";
    const std::vector<std::string> paths = {fifo, (dir / "folder").string(), "/dev/zero",
                                            socket_path};

    testing::Child child(dir.string());
    // The host's start-up is not what is timed: the first answer may take as long as it needs.
    {
        ASSERT_TRUE(child.send(R"({"id": "warm-up", "cmd": "no_such_command", "args": {}})"));
        std::string line;
        ASSERT_TRUE(child.read_line_within(line, 30000));
    }
    // The commands that read no report file; every other command of the table needs its cases
    // below.
    const std::set<std::string_view> reads_no_report = {"parse_sample_reports",
                                                        "write_sample_files_to", "write_text_file"};
    std::set<std::string_view> covered;
    int id = 0;
    for (const std::string& path : paths) {
        const std::string sheet = "Could not open " + path + " as a spreadsheet: " + reason;
        struct Case {
            const char* command;
            nlohmann::json args;
            std::string error;
        };
        const std::vector<Case> cases = {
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
        for (const Case& c : cases) {
            covered.insert(c.command);
            SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
            const nlohmann::json request = {{"id", id}, {"cmd", c.command}, {"args", c.args}};
            ASSERT_TRUE(child.send(request.dump()));
            std::string line;
            ASSERT_TRUE(child.read_line_within(line, 1000)) << "no answer within a second";
            const nlohmann::json expected = {{"id", id}, {"ok", false}, {"error", c.error}};
            EXPECT_EQ(nlohmann::json::parse(line), expected);
            ++id;
        }
    }

    for (const CommandEntry& entry : command_table()) {
        if (reads_no_report.contains(entry.name)) continue;
        EXPECT_TRUE(covered.contains(entry.name))
            << entry.name << " reads a report file: add its cases to `cases` above, or name it in "
            << "`reads_no_report` if it reads none";
    }

    // Still serving: a real report is previewed as before.
    const nlohmann::json request = {
        {"id", id}, {"cmd", "preview_orders_file"}, {"args", {{"path", amazon_orders}}}};
    ASSERT_TRUE(child.send(request.dump()));
    std::string line;
    ASSERT_TRUE(child.read_line_within(line, 5000));
    const nlohmann::json answer = nlohmann::json::parse(line);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["value"]["rows"], 11);

    ::close(sock);
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zt
