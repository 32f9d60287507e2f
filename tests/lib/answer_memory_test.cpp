// Commands over small hostile files, each in a child process under a fixed address-space cap: a
// report whose texts would make an answer of gigabytes is refused before it is built, and memory
// running out on the way is answered in the command's own words.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

#include "child_process.hpp"
#include "common/report.hpp"
#include "lib/dispatcher.hpp"

namespace zt {
namespace {

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/flipkart/long_shared_text/" + name;
}

// The command's answer (its value's first 200 bytes, or its message) from a child under the cap.
std::string run_capped(const char* command, const nlohmann::json& args, unsigned long long extra) {
    return testing::run_in_child([&]() -> std::string {
        testing::cap_address_space(extra);
        try {
            auto answer = dispatch_command(CommandRequest{command, args});
            return !answer        ? "not handled"
                   : answer->ok() ? "ok " + answer->value().substr(0, 200)
                                  : answer->error();
        } catch (const std::exception& e) {
            return std::string("threw ") + e.what();
        }
    });
}

// Room for the workbook reader's text budget (1 GB) once over, as its own hostile tests give it;
// far from the gigabytes that copying the text into every record and its answer took.
constexpr unsigned long long kCap = 2ull << 30;

class AnswerMemory : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's own mappings do not fit an address-space cap";
#endif
    }
};

nlohmann::json flipkart_args(const std::string& folder) {
    return {{"ordersReportPath", fixture(folder + "orders.xlsx")},
            {"settlementReportPaths", {fixture(folder + "settlement.xlsx")}},
            {"adsReportPath", nullptr}};
}

// Three rows name one 300 MB SKU of backslashes: every unsettled order and the SKU table hold it,
// and escaped it would make an answer of 2.4 GB.
TEST_F(AnswerMemory, LongSharedTextIsRefusedBeforeTheAnswerIsBuilt) {
    EXPECT_EQ(run_capped("parse_flipkart_reports", flipkart_args(""), kCap),
              kReportTooLargeMessage);
}

// Two rows name a 130 MB SKU: an answer of 780 MB, within the budget. With a gigabyte beyond the
// start it is built; with less, the memory that runs out on the way is answered in the command's
// own words (the sheet itself still reads).
TEST_F(AnswerMemory, AnswerWithinTheBudgetIsBuiltOrMemoryRunningOutIsWorded) {
    const struct {
        unsigned long long extra;
        const char* answer;
    } cases[] = {
        {1ull << 30, "ok {\"marketplace\":\"flipkart\",\"ordersProcessed\":2,"},
        {600ull << 20,
         "Failed to parse the reports: there is not enough memory to read the orders and "
         "settlement reports."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra >> 20);
        const std::string answer =
            run_capped("parse_flipkart_reports", flipkart_args("within_budget/"), c.extra);
        EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer);
    }
}

}  // namespace
}  // namespace zt
