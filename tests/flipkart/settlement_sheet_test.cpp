// The settlement workbook reader: the fee table, duplicate rows within and across files, the
// returned test, sums, dates and the row count over workbook files.

#include "flipkart/settlement_sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support.hpp"

namespace zt {
namespace {

using flipkart_test::fixture;
using flipkart_test::grid;

// Expected word for word both from the reader given a grid and from the row counter given a
// workbook, so a change to the reader's wording has to be made here as well.
constexpr const char* kSettlementHeaderMessage =
    "Could not find the header row in the Flipkart settlement report — expected a row naming "
    "order id, seller sku. Check you picked the right file.";

// Copies the reader's id set into an ordered std::set so the comparisons below do not depend on
// the order the set iterates in.
std::set<std::string> sorted(const FlipkartTextSet& set) {
    return std::set<std::string>(set.begin(), set.end());
}

// Pins the table's length and a few entries by position. Collecting the keys into a set checks
// that no two of the thirteen entries share a key.
TEST(FlipkartFeeColumns, ThirteenColumnsInTableOrder) {
    ASSERT_EQ(FLIPKART_FEE_COLUMNS.size(), 13u);
    EXPECT_EQ(FLIPKART_FEE_COLUMNS.front().column, "commission (rs.)");
    EXPECT_EQ(FLIPKART_FEE_COLUMNS[4].label, "Forward shipping");
    EXPECT_EQ(FLIPKART_FEE_COLUMNS[8].column, "uninstallation & packaging fee (rs.)");
    EXPECT_EQ(FLIPKART_FEE_COLUMNS[8].key, "uninstallation_fee");
    EXPECT_EQ(FLIPKART_FEE_COLUMNS.back().key, "product_cancellation_fee");
    std::set<std::string_view> keys;
    for (const auto& c : FLIPKART_FEE_COLUMNS) keys.insert(c.key);
    EXPECT_EQ(keys.size(), 13u);
}

// Each case reads its grids into one total through one seen set, as the analysis does.
TEST(FlipkartSettlementReader, CountsEachRowKeyOnceAcrossFiles) {
    // Only the two ids, the neft id, the SKU and the bank value: enough columns to show which rows
    // count and what they add.
    const std::vector<std::string> header = {"neft id", "order id", "order item id", "seller sku",
                                             "bank settlement value"};
    // Builds one file's grid with the shared header as its first row, so each case lists data rows
    // only.
    auto sheet = [&](std::initializer_list<std::vector<std::string>> rows) {
        std::vector<std::vector<std::string>> all{header};
        all.insert(all.end(), rows);
        return TextGrid::from_rows(all);
    };
    // counted and bank are the expected row count and bank settlement sum after every file of the
    // case is read.
    struct Case {
        const char* name;
        std::vector<TextGrid> files;
        std::uint64_t counted;
        double bank;
    };
    const Case cases[] = {
        {"same row twice in one file",
         {sheet({{"N1", "O1", "I1", "A", "100"}, {"N1", "O1", "I1", "A", "100"}})},
         1,
         100},
        {"same file twice",
         {sheet({{"N1", "O1", "I1", "A", "100"}, {"N1", "O2", "I2", "B", "50"}}),
          sheet({{"N1", "O1", "I1", "A", "100"}, {"N1", "O2", "I2", "B", "50"}})},
         2,
         150},
        {"overlapping downloads",
         {sheet({{"N1", "O1", "I1", "A", "100"}}),
          sheet({{"N1", "O1", "I1", "A", "100"}, {"N2", "O3", "I3", "A", "7"}})},
         2,
         107},
        {"two payouts of one item",
         {sheet({{"N1", "O1", "I1", "A", "100"}, {"N2", "O1", "I1", "A", "-20"}})},
         2,
         80},
        {"the order id stands in for an empty item id",
         {sheet({{"N1", "O1", "", "A", "100"},
                 {"N1", "O1", "", "A", "100"},
                 {"N1", "O1", "I1", "A", "3"}})},
         2,
         103},
        {"pairs that one joined text would confuse",
         {sheet({{"N1", "O1", "2I", "A", "1"},
                 {"N12", "O1", "I", "A", "2"},
                 {"", "O1", "N12I", "A", "4"}})},
         3,
         7},
        {"no neft id column value",
         {sheet({{"", "O1", "I1", "A", "5"}, {"", "O1", "I1", "A", "5"}})},
         1,
         5},
        {"rows without either id are not rows",
         {sheet({{"N1", "", "", "A", "100"}, {"N1"}, {}})},
         0,
         0},
        {"an item id without an order id still counts",
         {sheet({{"N1", "", "I9", "A", "12"}})},
         1,
         12},
    };
    // totals and seen are fresh for each case but shared by every file of that case, which is how
    // a row repeated in a second file is counted once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementTotals totals;
        SettlementRowKeySet seen;
        for (const TextGrid& g : c.files)
            ASSERT_TRUE(read_flipkart_settlement(g, totals, seen).ok());
        EXPECT_EQ(totals.counted_rows, c.counted);
        EXPECT_EQ(totals.bank_settlement, c.bank);
    }
}

// A row with an item id but no order id is counted and feeds its SKU, yet adds nothing to the sets
// and map keyed by order id. Its nonzero refund, with no quantity column, makes one refunded unit.
TEST(FlipkartSettlementReader, AnItemWithoutOrderIdAddsToNoOrderSet) {
    SettlementTotals totals;
    SettlementRowKeySet seen;
    ASSERT_TRUE(read_flipkart_settlement(grid({{"order id", "seller sku", "order item id",
                                                "refund (rs.)", "bank settlement value"},
                                               {"", "A", "I9", "-10", "12"}}),
                                         totals, seen)
                    .ok());
    EXPECT_EQ(totals.counted_rows, 1u);
    EXPECT_TRUE(totals.settlement_order_ids.empty());
    EXPECT_TRUE(totals.returned_order_ids.empty());
    EXPECT_TRUE(totals.order_settlement.empty());
    EXPECT_EQ(totals.sku_totals.at("A").units_refunded, 1);
}

// The expectations show which sums keep the sign and which add sizes. Sale amount 1000 − 100 +
// 1500.5 = 2400.5, bank value 800 − 90 + 1200 = 1910 and protection fund 5 − 2 = 3 are signed. My
// share 20 + 20 = 40, marketplace fee 100 + 40 = 140, TCS 10 + 1 = 11, TDS 3 + 1 = 4, GST 18 + 2 =
// 20 and commission 60 + 12.5 = 72.5 add absolute values.
TEST(FlipkartSettlementReader, SumsSignedAndAbsoluteAmountsFeesAndPerOrderValues) {
    // A group row above the header, a title holding a line break, amounts written every way.
    const TextGrid g = grid({
        {"Group", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"Order ID", "Order Item ID", "Seller SKU", "Sale Amount (Rs.)",
         "Bank Settlement Value (Rs.)\n= SUM(J:R)", "Refund (Rs.)", "My Share (Rs.)",
         "Protection Fund (Rs.)", "Marketplace Fee (Rs.)", "TCS (Rs.)", "TDS (Rs.)",
         "GST on MP Fees (Rs.)", "Commission (Rs.)", "Reverse Shipping Fee (Rs.)",
         "Franchise Fee (Rs.)"},
        {"O1", "I1", "A", "1000", "800", "0", "-20", "5", "-100", "-10", "3", "-18", "-60", "0",
         ""},
        {"O1", "I2", "A", "-100", "-90", "", "20", "-2", "40", "1", "-1", "2", "-12.5", "", "0"},
        {"O2", "I3", "B", "₹1,500.50", "1200"},
    });
    SettlementTotals totals;
    SettlementRowKeySet seen;
    ASSERT_TRUE(read_flipkart_settlement(g, totals, seen).ok());
    // The header is found below the group row, and the title holding a line break still names the
    // bank value column. The third row, shorter than the header, is read with its missing cells
    // blank.
    EXPECT_EQ(totals.counted_rows, 3u);
    EXPECT_EQ(totals.sale_amount, 2400.5);
    EXPECT_EQ(totals.bank_settlement, 1910.0);
    EXPECT_EQ(totals.refund, 0.0);
    EXPECT_EQ(totals.my_share, 40.0);
    EXPECT_EQ(totals.protection_fund, 3.0);
    EXPECT_EQ(totals.marketplace_fee, 140.0);
    EXPECT_EQ(totals.tcs, 11.0);
    EXPECT_EQ(totals.tds, 4.0);
    EXPECT_EQ(totals.gst_on_mp_fees, 20.0);
    // Zero and blank fee cells leave their keys out.
    ASSERT_EQ(totals.fee_totals.size(), 1u);
    EXPECT_EQ(totals.fee_totals.at("commission"), 72.5);
    // Per-order bank values are signed: O1 gets 800 − 90 = 710.
    EXPECT_EQ(totals.order_settlement.at("O1"), 710.0);
    EXPECT_EQ(totals.order_settlement.at("O2"), 1200.0);
    EXPECT_EQ(sorted(totals.settlement_order_ids), (std::set<std::string>{"O1", "O2"}));
    EXPECT_TRUE(totals.returned_order_ids.empty());
    // SKU A's sale amount is signed, 1000 − 100 = 900. B's 1500.5 comes from ₹1,500.50 with the
    // currency sign and thousands separator dropped, and B's fee sum is zero because its row has
    // no fee cells.
    EXPECT_EQ(totals.sku_totals.at("A").sale_amount, 900.0);
    EXPECT_EQ(totals.sku_totals.at("A").fee_sum, 72.5);
    EXPECT_EQ(totals.sku_totals.at("B").sale_amount, 1500.5);
    EXPECT_EQ(totals.sku_totals.at("B").fee_sum, 0.0);
}

TEST(FlipkartSettlementReader, ARowIsReturnedByItsRefundOrItsReturnStatus) {
    struct Case {
        const char* refund;
        const char* return_status;
        const char* quantity;
        bool returned;
        std::int64_t units;
        double refund_amount;
    };
    // Any refund other than zero or blank marks the row returned, as does a status of Return
    // Completed or RETURNED; Delivered alone does not. A blank quantity counts as one unit and 2.9
    // as two. The SKU adds the refund's size, 450 for −450. A NaN refund marks the row returned
    // and carries NaN into the SKU amount.
    const Case cases[] = {
        {"-450", "", "2", true, 2, 450},
        {"-450", "Delivered", "", true, 1, 450},
        {"0", "Return Completed", "3", true, 3, 0},
        {"", "RETURNED", "2.9", true, 2, 0},
        {"120", "", "1", true, 1, 120},
        {"NaN", "", "1", true, 1, std::nan("")},
        {"0", "Delivered", "4", false, 0, 0},
        {"", "", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refund) + " / " + c.return_status);
        SettlementTotals totals;
        SettlementRowKeySet seen;
        ASSERT_TRUE(
            read_flipkart_settlement(
                grid({{"order id", "seller sku", "refund (rs.)", "item return status", "quantity"},
                      {"O1", "A", c.refund, c.return_status, c.quantity}}),
                totals, seen)
                .ok());
        EXPECT_EQ(totals.returned_order_ids.count("O1"), c.returned ? 1u : 0u);
        // SKU A exists even in the cases that are not returned, so every counted row creates its
        // SKU entry.
        EXPECT_EQ(totals.sku_totals.at("A").units_refunded, c.units);
        // NaN compares equal to nothing, itself included, so that case is checked with isnan.
        if (std::isnan(c.refund_amount)) {
            EXPECT_TRUE(std::isnan(totals.sku_totals.at("A").refund_amount));
        } else {
            EXPECT_EQ(totals.sku_totals.at("A").refund_amount, c.refund_amount);
        }
    }
}

// A refund and its partial reversal: the report's refund total keeps the sign, the SKU adds sizes.
TEST(FlipkartSettlementReader, RefundsSumSignedWhileTheSkuAddsTheirSizes) {
    SettlementTotals totals;
    SettlementRowKeySet seen;
    ASSERT_TRUE(read_flipkart_settlement(
                    grid({{"order id", "order item id", "seller sku", "refund (rs.)", "quantity"},
                          {"O1", "I1", "A", "-300", "1"},
                          {"O1", "I2", "A", "100", "2"}}),
                    totals, seen)
                    .ok());
    // The report total is −300 + 100 = −200, while the SKU holds 300 + 100 = 400 and 1 + 2 = 3
    // units.
    EXPECT_EQ(totals.refund, -200.0);
    EXPECT_EQ(sorted(totals.returned_order_ids), (std::set<std::string>{"O1"}));
    EXPECT_EQ(totals.sku_totals.at("A").refund_amount, 400.0);
    EXPECT_EQ(totals.sku_totals.at("A").units_refunded, 3);
}

TEST(FlipkartSettlementReader, DatesFromPaymentDateElseOrderDate) {
    SettlementTotals totals;
    SettlementRowKeySet seen;
    // Each row takes its payment date, or its order date when the payment date is blank or does
    // not parse. The latest date, 2026-09-03, can only come from O4's order date. That shows both
    // the fallback from unparsable text and that 03/09/2026 is read day first.
    ASSERT_TRUE(
        read_flipkart_settlement(grid({{"order id", "seller sku", "payment date", "order date"},
                                       {"O1", "A", "", "2026-08-03"},
                                       {"O2", "A", "2026-08-20", "2026-07-01"},
                                       {"O3", "A", "45505", "45500"},
                                       {"O4", "A", "not a date", "03/09/2026"}}),
                                 totals, seen)
            .ok());
    ASSERT_TRUE(totals.first_date && totals.last_date);
    EXPECT_EQ(format_date(*totals.first_date), "2026-08-03");
    EXPECT_EQ(format_date(*totals.last_date), "2026-09-03");
}

TEST(FlipkartSettlementReader, AFileWithoutHeaderRowAddsNothing) {
    SettlementTotals totals;
    SettlementRowKeySet seen;
    // The first file is read. The second file's header names neither an order id nor a seller sku
    // column.
    ASSERT_TRUE(read_flipkart_settlement(
                    grid({{"order id", "seller sku", "sale amount (rs.)"}, {"O1", "A", "10"}}),
                    totals, seen)
                    .ok());
    auto failed = read_flipkart_settlement(
        grid({{"Order", "SKU", "sale amount (rs.)"}, {"O2", "B", "99"}}), totals, seen);
    // The failing file leaves totals and the seen set as the first file left them: one row, a sale
    // amount of 10 and one key.
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), kSettlementHeaderMessage);
    EXPECT_EQ(totals.counted_rows, 1u);
    EXPECT_EQ(totals.sale_amount, 10.0);
    EXPECT_EQ(seen.size(), 1u);
}

// Each workbook is counted on its own, and the .xlsx and .xls forms of a report give the same
// count.
TEST(FlipkartSettlementRowCount, CountsOneFileAlone) {
    struct Case {
        const char* file;
        std::uint64_t rows;
    };
    const Case cases[] = {{"settlement_1.xlsx", 2},
                          {"settlement_1.xls", 2},
                          {"settlement_2.xlsx", 4},
                          {"settlement_2.xls", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto rows = count_flipkart_settlement_rows(fixture("overlapping_settlements", c.file));
        ASSERT_TRUE(rows.ok()) << rows.error();
        EXPECT_EQ(*rows, c.rows);
    }
    auto repeated = count_flipkart_settlement_rows(fixture("worked_example", "settlement.xlsx"));
    ASSERT_TRUE(repeated.ok()) << repeated.error();
    EXPECT_EQ(*repeated, 1u);
}

TEST(FlipkartSettlementRowCount, PassesWorkbookAndHeaderFailuresOnUnchanged) {
    // Workbook errors come through unchanged. The message lists a sheet named orders, which shows
    // it is not taken for Orders.
    auto wrong_sheet =
        count_flipkart_settlement_rows(fixture("no_sheet_named_orders", "report.xlsx"));
    ASSERT_FALSE(wrong_sheet.ok());
    EXPECT_EQ(wrong_sheet.error(),
              "The workbook has no sheet named \"Orders\". It contains: Sheet1, orders.");
    auto no_header =
        count_flipkart_settlement_rows(fixture("headers_not_named", "settlement.xlsx"));
    ASSERT_FALSE(no_header.ok());
    EXPECT_EQ(no_header.error(), kSettlementHeaderMessage);
}

// Rows with neither an order id nor an item id are not counted, and their amounts are not summed.
TEST(FlipkartSettlementRowCount, AHeaderWithoutIdentifiedRowsCountsZero) {
    SettlementTotals totals;
    SettlementRowKeySet seen;
    ASSERT_TRUE(
        read_flipkart_settlement(
            grid({{"order id", "seller sku", "sale amount (rs.)"}, {"", "A", "10"}, {"", "", "5"}}),
            totals, seen)
            .ok());
    EXPECT_EQ(totals.counted_rows, 0u);
    EXPECT_EQ(totals.sale_amount, 0.0);
}

}  // namespace
}  // namespace zt
