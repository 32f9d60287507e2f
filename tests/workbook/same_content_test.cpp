// One workbook content written in every format reads to the same grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/workbook.hpp"

namespace zt {
namespace {

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/" + name;
}

using Rows = std::vector<std::vector<std::string>>;

// The parameter is the file extension; the same four fixtures back all three tests.
class SameContent : public ::testing::TestWithParam<const char*> {};

TEST_P(SameContent, ReadsTheOrdersSheetToTheSameGrid) {
    auto grid =
        read_sheet_rows(fixture(std::string("same_content/orders.") + GetParam()), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    // The middle row is all empty yet kept, and every row is padded to the five-column width.
    const Rows expected = {
        {"SKU-1", "42", "2.5", "1000000000000000", "123456789012345"},
        {"", "", "", "", ""},
        {"NA", "true", "45505", "Rich text", ""},
    };
    EXPECT_EQ(grid->to_rows(), expected);
}

// "orders" in lower case is a separate sheet, so sheet lookup must compare names case-sensitively.
TEST_P(SameContent, ReadsTheSheetWhoseNameMatchesExactly) {
    auto grid =
        read_sheet_rows(fixture(std::string("same_content/orders.") + GetParam()), "orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    EXPECT_EQ(grid->to_rows(), (Rows{{"other sheet"}}));
}

TEST_P(SameContent, NamesEverySheetWhenTheSheetIsMissing) {
    const std::string path = fixture(std::string("same_content/orders.") + GetParam());
    auto grid = read_sheet_rows(path, "ORDERS");
    ASSERT_FALSE(grid.ok());
    // The sheet list must come out in this same order for every format.
    EXPECT_EQ(grid.error(),
              "The workbook has no sheet named \"ORDERS\". It contains: Sheet1, orders, Orders.");
}

// Runs each test once for each of the four extensions.
INSTANTIATE_TEST_SUITE_P(Formats, SameContent, ::testing::Values("xlsx", "xls", "xlsb", "ods"));

}  // namespace
}  // namespace zt
