/*
 * Tests the header tools used to locate columns in text reports. normalise_header trims titles,
 * collapses runs of white space, including non-breaking and ideographic spaces, to one space, and
 * lower-cases them, including non-ASCII letters. header_index maps those keys to column positions.
 * find_header_row searches a TextGrid for the first row that names the required keys. find_column
 * resolves a requested name against an index.
 */
#include "common/header.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zt {
namespace {

TEST(NormaliseHeader, CollapsesWhiteSpaceAndLowerCases) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"  Order   Item\nID ", "order item id"},
        {"SKU", "sku"},
        {"Fee\t(Rs.)", "fee (rs.)"},
        {"\u00A0Ad\u3000Spends\u00A0", "ad spends"},
        {"   ", ""},
        {"", ""},
        {"ÉTAT", "état"},
    };
    for (const auto& [title, key] : rows) {
        SCOPED_TRACE(title);
        EXPECT_EQ(normalise_header(title), key);
    }
}

// "sku " normalises to "sku", which is already at column 0, so the later duplicate is dropped; the
// blank title at column 1 gets no entry.
TEST(HeaderIndexBuild, FirstOfEqualKeysWinsAndBlanksAreSkipped) {
    const std::vector<std::string> row = {"SKU", "", "sku ", "Qty"};
    const HeaderIndex expected = {{"sku", 0}, {"qty", 3}};
    EXPECT_EQ(header_index(row), expected);
    // header_index also accepts string_view fields, and the newline in the first title collapses
    // to one space.
    const std::vector<std::string_view> fields = {"  Order\nId", "Order id", " ", "Ad   Spends"};
    EXPECT_EQ(header_index(fields), (HeaderIndex{{"order id", 0}, {"ad spends", 3}}));
    EXPECT_TRUE(header_index(std::vector<std::string>{}).empty());
}

// Row 2 is the first row holding both required keys, so the matching row 3 after it is never
// reached. With no required keys, row 0 already qualifies.
TEST(FindHeaderRow, FirstRowNamingEveryRequiredColumn) {
    const TextGrid grid = TextGrid::from_rows({{"Orders for August", "", ""},
                                               {"", "", ""},
                                               {"Order Id", "SKU", "Qty"},
                                               {"Order Id", "SKU", ""}});
    const std::array<std::string_view, 2> required = {"order id", "sku"};
    auto found = find_header_row(grid, required, "Flipkart orders report");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), 2u);

    auto none_required = find_header_row(grid, {}, "Flipkart orders report");
    ASSERT_TRUE(none_required.ok());
    EXPECT_EQ(none_required.value(), 0u);
}

// The message joins the required keys with ", ". An empty grid fails even with nothing required,
// because there is no row to accept, and the list in the message is then empty.
TEST(FindHeaderRow, FailureNamesTheReportAndTheColumns) {
    const TextGrid grid = TextGrid::from_rows({{"Order Id", "Qty"}, {"SKU"}});
    const std::array<std::string_view, 2> required = {"order id", "sku"};
    const std::string expected =
        "Could not find the header row in the Flipkart orders report \u2014 expected a row naming "
        "order id, sku. Check you picked the right file.";
    auto missing = find_header_row(grid, required, "Flipkart orders report");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), expected);

    auto empty = find_header_row(TextGrid{}, {}, "Flipkart settlement report");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(),
              "Could not find the header row in the Flipkart settlement report \u2014 expected a "
              "row naming . Check you picked the right file.");
}

// An exact key wins, so "fee" gives 9 although "fee (rs.)" starts with it. Otherwise, among keys
// starting with the name, the lowest column wins: "fe" matches columns 5, 3 and 9 and gives 3. An
// empty name prefixes every key and gives column 1.
TEST(FindColumn, ExactKeyFirstThenLeftmostPrefix) {
    const HeaderIndex index = {{"fees total", 5}, {"fee (rs.)", 3}, {"fee", 9}, {"ad spends", 1}};
    struct Row {
        std::string name;
        std::optional<std::size_t> position;
    };
    const std::vector<Row> rows = {
        {"fees total", 5},     {"fee", 9},      {"fees", 5}, {"fe", 3},
        {"tax", std::nullopt}, {"ad spend", 1}, {"", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_column(index, row.name), row.position);
    }
    // With no exact "fee", both keys are prefix matches and column 3 beats column 5.
    const HeaderIndex prefixes = {{"fees total", 5}, {"fee (rs.)", 3}};
    EXPECT_EQ(find_column(prefixes, "fee"), 3u);
    EXPECT_EQ(find_column(HeaderIndex{}, "fee"), std::nullopt);
}

}  // namespace
}  // namespace zt
