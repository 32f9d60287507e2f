/*
 * Tests the header checks used on imported reports. missing_columns_message names the required
 * columns that a header lacks. check_report_columns lists the absent optional columns, each with
 * its consequence, and the header titles it does not know. Each case builds a HeaderIndex from a
 * plain list of titles with index_of, then compares exact texts and orders. The required list, the
 * optional-column table and the known titles are fixed arrays shared by the cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/columns.hpp"

namespace {

// The failure message names missing columns in this array's order, so reordering it changes every
// expected text below.
const std::array<std::string_view, 5> kRequired = {"amazon-order-id", "purchase-date",
                                                   "order-status", "sku", "quantity"};

// Pairs each title with its position in the list, so a test can state a header as just its titles.
zt::HeaderIndex index_of(std::vector<std::string> keys) {
    zt::HeaderIndex index;
    for (std::size_t i = 0; i < keys.size(); ++i) index.emplace(keys[i], i);
    return index;
}

TEST(ColumnsMissing, Messages) {
    struct Case {
        std::vector<std::string> header;
        std::optional<std::string> expected;
    };
    // A full header plus an extra column gives no message. A single gap is named as "the sku
    // column", and several gaps are joined with ", " before "columns". The empty header lacks all
    // five.
    const Case cases[] = {
        {{"amazon-order-id", "purchase-date", "order-status", "sku", "quantity", "extra"},
         std::nullopt},
        {{"quantity", "order-status", "amazon-order-id", "purchase-date"},
         "This does not look like an Amazon orders report \u2014 it is missing the sku column. "
         "Check you picked the right file."},
        // Named in the required list's order, not the header's.
        {{"sku", "amazon-order-id", "order-status"},
         "This does not look like an Amazon orders report \u2014 it is missing the purchase-date, "
         "quantity columns. Check you picked the right file."},
        {{},
         "This does not look like an Amazon orders report \u2014 it is missing the "
         "amazon-order-id, purchase-date, order-status, sku, quantity columns. Check you picked "
         "the right file."},
        // Keys compare exactly: case and inner blanks count.
        {{"Amazon-Order-Id", "purchase-date", "order-status", "sku", "quantity "},
         "This does not look like an Amazon orders report \u2014 it is missing the "
         "amazon-order-id, quantity columns. Check you picked the right file."},
    };
    for (const Case& c : cases) {
        // Traces each case by its expected text, or by "none" where no message is expected, so a
        // failing case can be told apart.
        SCOPED_TRACE(c.expected.value_or("none"));
        EXPECT_EQ(zt::missing_columns_message(index_of(c.header), kRequired, "an Amazon",
                                              "orders report"),
                  c.expected);
    }
    // The article and the report wording are passed in and appear verbatim in the message, so the
    // same check serves other report kinds.
    const std::array<std::string_view, 2> two = {"type", "total"};
    EXPECT_EQ(
        zt::missing_columns_message(index_of({"type"}), two, "a Flipkart", "transaction report"),
        "This does not look like a Flipkart transaction report \u2014 it is missing the "
        "total column. Check you picked the right file.");
    // An empty required list asks for nothing, so even an empty header gives no message.
    EXPECT_EQ(zt::missing_columns_message(index_of({}), {}, "an Amazon", "orders report"),
              std::nullopt);
}

// Optional columns, each with the consequence shown when it is absent. Missing ones are reported
// in this table's order, not the header's.
const std::array<zt::ColumnConsequence, 3> kTable = {{
    {"ship-state", "Orders cannot be grouped by state."},
    {"item-price", "Unsettled orders are valued at the SKU's average price."},
    {"asin", "Products cannot be linked."},
}};
// Titles the check recognises: the required ones plus the table's optional ones. Any other header
// title counts as unknown.
const std::array<std::string_view, 6> kKnown = {"amazon-order-id", "sku",        "quantity",
                                                "ship-state",      "item-price", "asin"};

// The header holds asin and sku, so ship-state and item-price are missing, in table order. Both
// titles are known, so nothing is unknown.
TEST(ColumnsCheck, MissingOptionalColumnsInTableOrder) {
    const auto check =
        zt::check_report_columns(index_of({"asin", "sku"}), "orders report", kTable, kKnown);
    ASSERT_EQ(check.missing_columns.size(), 2u);
    EXPECT_EQ(check.missing_columns[0].report, "orders report");
    EXPECT_EQ(check.missing_columns[0].column, "ship-state");
    EXPECT_EQ(check.missing_columns[0].consequence, "Orders cannot be grouped by state.");
    EXPECT_EQ(check.missing_columns[1].column, "item-price");
    EXPECT_EQ(check.missing_columns[1].consequence,
              "Unsettled orders are valued at the SKU's average price.");
    EXPECT_TRUE(check.unknown_columns.empty());
}

// With no header every table row is missing, and there is no title that could be unknown.
TEST(ColumnsCheck, EmptyHeaderLacksEveryRowAndKnowsNoUnknown) {
    const auto check = zt::check_report_columns(index_of({}), "orders report", kTable, kKnown);
    EXPECT_EQ(check.missing_columns.size(), kTable.size());
    EXPECT_TRUE(check.unknown_columns.empty());
}

// The header holds every table column, so nothing is missing. Unknown titles come out sorted by
// byte value, so uppercase "Alpha" precedes "beta", whatever the header order.
TEST(ColumnsCheck, UnknownColumnsSortedWhateverTheHeaderOrder) {
    const std::vector<std::string> header = {"sku",   "zeta",           "",     "order  id",
                                             "Alpha", "ship-state",     "beta", "item-price",
                                             "asin",  "amazon-order-id"};
    std::vector<std::string> reversed(header.rbegin(), header.rend());
    // The forward and the reversed header must give identical results.
    for (const auto& keys : {header, reversed}) {
        const auto check =
            zt::check_report_columns(index_of(keys), "transaction report", kTable, kKnown);
        EXPECT_TRUE(check.missing_columns.empty());
        std::vector<std::string> columns;
        for (const auto& unknown : check.unknown_columns) {
            EXPECT_EQ(unknown.report, "transaction report");
            columns.push_back(unknown.column);
        }
        // The blank title is never reported; "order  id" is not "order id".
        EXPECT_EQ(columns, (std::vector<std::string>{"Alpha", "beta", "order  id", "zeta"}));
    }
}

}  // namespace
