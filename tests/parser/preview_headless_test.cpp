// The two preview commands reached through zentally-headless, as the page reaches them.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../lib/child_process.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;
using testing::ScratchDir;

// Sends every request to one child process in turn and reads one reply per request, so replies
// must come back in order.
TEST(PreviewHeadless, BothSlotsAnswerPreviewsAndRefusals) {
    if (!std::filesystem::exists(testing::headless_binary())) {
        GTEST_SKIP() << "zentally-headless is not built";
    }
    ScratchDir dir;
    // dir.path with an empty name yields the scratch directory's own path.
    testing::Child child(dir.path(""));
    const std::string orders = fixture_path("month_with_edge_rows/orders.txt");
    const std::string transactions = fixture_path("month_with_edge_rows/transactions.csv");
    struct Case {
        std::string command;
        nlohmann::json args;
        std::string answer;
    };
    // Answers are compared as exact text, so key order, null for an absent date and every error
    // wording are all checked. Cases 2 and 3 put each report in the other slot, case 4 is a header
    // lacking three columns, case 5 is a file that does not exist, and case 6 is a complete header
    // with no rows.
    const std::vector<Case> cases = {
        {"preview_orders_file",
         {{"path", orders}},
         R"({"id":0,"ok":true,"value":{"rows":11,"firstDate":"2026-06-30","lastDate":"2026-07-31",)"
         R"("month":"2026-07","busiestMonth":"2026-07"}})"},
        {"preview_transactions_file",
         {{"path", transactions}},
         R"({"id":1,"ok":true,"value":{"rows":18,"firstDate":"2026-06-30","lastDate":"2026-08-03",)"
         R"("month":"2026-07","busiestMonth":"2026-07"}})"},
        {"preview_orders_file",
         {{"path", transactions}},
         R"({"id":2,"ok":false,"error":"This is your Transaction report. It goes in the )"
         R"(Transaction report box below, not here."})"},
        {"preview_transactions_file",
         {{"path", orders}},
         R"({"id":3,"ok":false,"error":"This is your Orders report. It goes in the Orders )"
         R"(report box above, not here."})"},
        {"preview_orders_file",
         {{"path", dir.write("empty.txt", "amazon-order-id\tpurchase-date\n")}},
         "{\"id\":4,\"ok\":false,\"error\":\"This does not look like an Amazon orders report "
         "\xE2\x80\x94 it is missing the order-status, sku, quantity columns. Check you picked "
         "the right file.\"}"},
        {"preview_transactions_file",
         {{"path", dir.path("absent.csv")}},
         R"({"id":5,"ok":false,"error":"Could not open that file: No such file or directory"})"},
        {"preview_orders_file",
         {{"path", dir.write("header.txt",
                             "amazon-order-id\tpurchase-date\torder-status\tsku\t"
                             "quantity\n")}},
         R"({"id":6,"ok":true,"value":{"rows":0,"firstDate":null,"lastDate":null,"month":null,)"
         R"("busiestMonth":null}})"},
    };
    // The loop index is also the request id, which is why each expected answer starts with the id
    // 0 to 6 in order.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Traces the expected answer, so a failure shows which case it came from.
        SCOPED_TRACE(cases[i].answer);
        nlohmann::json request = {{"id", i}, {"cmd", cases[i].command}, {"args", cases[i].args}};
        ASSERT_TRUE(child.send(request.dump()));
        std::string line;
        // Exactly one line is read per request, so every reply must fit on a single line.
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line, cases[i].answer);
    }
}

}  // namespace
}  // namespace zt
