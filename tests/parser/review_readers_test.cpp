// Review findings on the Amazon previews and the transaction report's header location.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser/preview.hpp"
#include "parser/recognition.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::ScratchDir;

// Does wrong: the day-month-year date form also takes the four-letter month "Sept", so such a
// row counts in September instead of being undated (month names are exactly three letters).
TEST(ReviewPreview, DISABLED_FourLetterMonthLeavesTheRowUndated) {
    ScratchDir dir;
    struct Case {
        std::string date;
        std::uint64_t rows;
        std::optional<std::string> month;
    };
    const std::vector<Case> cases = {
        {"1 Sept 2026 2:05:18 AM UTC", 1, std::nullopt},
        {"30 SEPT 2026 10:00:00 PM", 1, std::nullopt},
        {"1 Sep 2026 2:05:18 AM UTC", 1, "2026-09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        auto preview = preview_transactions_file(
            dir.write("t.csv",
                      "\"Preamble\"\n\"date/time\",\"type\",\"product sales\",\"selling "
                      "fees\",\"total\"\n\"" +
                          c.date + "\",Order,1,0,1\n"));
        ASSERT_TRUE(preview.ok()) << preview.error();
        EXPECT_EQ(preview->rows, c.rows);
        EXPECT_EQ(preview->month, c.month);
        EXPECT_EQ(preview->busiest_month, c.month);
    }
}

// Does wrong: locate_transactions_header joins the lines twice, so a line ending "\r\r\n" loses
// both carriage returns instead of only the one before "\n".
TEST(ReviewLocate, DISABLED_OnlyTheCarriageReturnBeforeTheLineFeedIsDropped) {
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
