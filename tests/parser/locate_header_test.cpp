// Where the transaction report's header is found, and what of its line ends is kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/report_kind.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::ScratchDir;

// Only the "\r" just before each "\n" is dropped, so a line ending "\r\r\n" keeps one.
TEST(LocateTransactionsHeader, OnlyTheCarriageReturnBeforeTheLineFeedIsDropped) {
    ScratchDir dir;
    struct Case {
        std::string file;
        std::string located;
    };
    const std::vector<Case> cases = {
        {"pre\r\n\"date/time\",a\r\r\nb\r\n", "\"date/time\",a\r\nb"},
        {"\"date/time\",\r\r\r\nx\r", "\"date/time\",\r\r\nx\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto located = locate_transactions_header(dir.write("t.csv", c.file));
        ASSERT_TRUE(located.ok()) << located.error();
        EXPECT_EQ(*located, c.located);
    }
}

}  // namespace
}  // namespace zt
