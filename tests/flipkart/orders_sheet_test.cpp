// The orders workbook reader: status classes, header finding, quantities, skipped rows, the
// orders-side aggregates and the row count over workbook files.

#include "flipkart/orders_sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "common/workbook.hpp"
#include "support.hpp"

namespace zt {
namespace {

using flipkart_test::fixture;
using flipkart_test::grid;

// Tests for the Flipkart orders sheet reader. It covers mapping a status and a refund flag to a
// class, turning a quantity cell into a unit count, finding the header row, reading records and
// the orders-side aggregates, and counting rows in workbook files. Most tests build a sheet in
// memory with grid(); two read the titled fixture in both workbook formats through
// read_sheet_rows. The constant is the header failure text, which both read_flipkart_orders and
// count_flipkart_orders_rows return without any prefix.
constexpr const char* kOrdersHeaderMessage =
    "Could not find the header row in the Flipkart orders report — expected a row naming "
    "order_id, order_item_status, sku. Check you picked the right file.";

// Matching ignores case. The rules are tried in order: cancel, then return to origin, then return
// or the refund flag, then delivered, then pending, then in transit. Anything left over is other.
TEST(FlipkartStatusClass, FirstMatchingRuleWinsWithUnderscoresReadAsBlanks) {
    using C = OrderStatusClass;
    struct Case {
        const char* status;
        bool returned;
        C expected;
    };
    const Case cases[] = {
        {"Cancelled", false, C::cancelled},
        {"Cancelled", true, C::cancelled},
        {"RETURN_CANCELLED", false, C::cancelled},  // "cancel" before "return"
        {"Courier Return", false, C::rto},
        {"COURIER_RETURN", false, C::rto},
        {"RTO_COMPLETED", false, C::rto},  // "rto" before "completed"
        {"rto initiated", true, C::rto},   // the flag cannot lift a return to origin
        {"RETURN_REQUESTED", false, C::returned},
        {"RETURNED", false, C::returned},
        {"Delivered", true, C::returned},
        {"", true, C::returned},
        {"Delivered", false, C::delivered},
        {"COMPLETED", false, C::delivered},
        {"READY_TO_SHIP", false, C::pending},
        {"ready_to ship", false, C::pending},
        {"READY-TO-SHIP", false, C::other},  // only '_' reads as a blank
        {"APPROVED", false, C::pending},
        {"PENDING", false, C::pending},
        {"SHIPPED", false, C::inTransit},
        {"DISPATCHED", false, C::inTransit},
        {"In Transit", false, C::inTransit},
        {"Undelivered shipped", false, C::delivered},  // "delivered" before "shipped"
        {"", false, C::other},
        {"ON_HOLD", false, C::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.returned ? " (returned)" : ""));
        EXPECT_EQ(flipkart_status_class(c.status, c.returned), c.expected);
    }
}

// Quantities truncate toward zero, with a floor of 1 that also applies to NaN. Values at or past
// 2^63 saturate to the int64 maximum.
TEST(FlipkartQuantity, TruncatesWithAFloorOfOneAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        double amount;
        std::int64_t expected;
    };
    const Case cases[] = {
        {3.0, 3},      {2.9, 2},
        {0.0, 1},      {0.5, 1},
        {-3.0, 1},     {nan, 1},
        {-inf, 1},     {inf, max},
        {9.3e18, max}, {9223372036854775808.0, max},
        {1e300, max},  {9223372036854774784.0, 9223372036854774784},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(flipkart_quantity(c.amount), c.expected);
    }
}

// Header cells are matched whole, after trimming and ignoring case. All three names must sit in
// one row. A row holding two of them is passed over, and any rows after the header count as
// records.
TEST(FlipkartOrdersReader, FindsTheHeaderRowByItsThreeNames) {
    struct Case {
        const char* name;
        TextGrid sheet;
        std::size_t records;  // or the failure when npos
    };
    const std::size_t fails = std::string::npos;
    const Case cases[] = {
        {"header in the first row",
         grid({{"order_id", "order_item_status", "sku"}, {"O1", "", ""}}), 1},
        {"title rows above",
         grid({{"Orders report", "", ""},
               {"", "", ""},
               {"order_id", "sku", ""},  // two of the three names only
               {"  Order_ID ", "ORDER_ITEM_STATUS", "Sku"},
               {"O1", "Delivered", "A"},
               {"O2", "Delivered", "B"}}),
         2},
        {"a header with blanks is another name",
         grid({{"Order ID", "Order Item Status", "SKU"}, {"O1", "Delivered", "A"}}), fails},
        {"prefixes do not find the header row",
         grid({{"order_id (text)", "order_item_status", "sku"}, {"O1", "Delivered", "A"}}), fails},
        {"empty grid", grid({}), fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = read_flipkart_orders(c.sheet);
        if (c.records == fails) {
            ASSERT_FALSE(sheet.ok());
            EXPECT_EQ(sheet.error(), kOrdersHeaderMessage);
        } else {
            ASSERT_TRUE(sheet.ok()) << sheet.error();
            EXPECT_EQ(sheet->orders.size(), c.records);
        }
    }
}

// Columns may appear in any order. The quantity comes from "quantity (units)", giving 3, not the 9
// in "quantity of boxes". Quantities 2.9, 0, -1, "abc" and "" read as 2, 1, 1, 1 and 1.
TEST(FlipkartOrdersReader, ReadsRecordsAndTheOrdersSideAggregates) {
    const TextGrid sheet = grid({
        {"sku", "order_item_status", "order_id", "order_date", "fsn", "product_title",
         "quantity (units)", "quantity of boxes"},
        {"A", "Delivered", "O1", "2026-08-03 14:05:00", "F-A", "Kettle", "3", "9"},
        {"B", "CANCELLED", "O2", "03/08/2026", "F-B", "Toaster", "2.9", ""},
        {"", "Shipped", "O3", "45505", "", "", "0", ""},  // a date value reads as undated
        {"C", "Delivered", "", "2026-08-04"},             // no order id: skipped entirely
        {"A", "Cancelled", "O2", "2026-09-30", "F-A", "Kettle", "-1"},
        {"D", "Pending"},  // ends before the order id
        {"B", "Shipped", "O4", "01-09-2026", "", "", "abc"},
        {"B", "Shipped", "O2", "", "", "", ""},
    });
    auto read = read_flipkart_orders(sheet);
    ASSERT_TRUE(read.ok()) << read.error();
    const FlipkartOrderSheet& s = *read;

    struct Expected {
        const char* order_id;
        const char* sku;
        const char* status;
        std::int64_t quantity;
        bool cancelled;
        const char* date;  // "" when undated
    };
    const Expected expected[] = {
        {"O1", "A", "Delivered", 3, false, "2026-08-03"},
        {"O2", "B", "CANCELLED", 2, true, "2026-08-03"},
        {"O3", "", "Shipped", 1, false, ""},
        {"O2", "A", "Cancelled", 1, true, "2026-09-30"},
        {"O4", "B", "Shipped", 1, false, "2026-09-01"},
        {"O2", "B", "Shipped", 1, false, ""},
    };
    ASSERT_EQ(s.orders.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const FlipkartOrder& o = s.orders[i];
        EXPECT_EQ(o.order_id, expected[i].order_id);
        EXPECT_EQ(o.sku, expected[i].sku);
        EXPECT_EQ(o.status, expected[i].status);
        EXPECT_EQ(o.quantity, expected[i].quantity);
        EXPECT_EQ(o.cancelled, expected[i].cancelled);
        EXPECT_EQ(o.date ? format_date(*o.date) : "", expected[i].date);
    }
    EXPECT_EQ(s.orders[0].fsn, "F-A");
    EXPECT_EQ(s.orders[0].product_title, "Kettle");
    EXPECT_EQ(s.orders[0].date->time, std::chrono::hours(14) + std::chrono::minutes(5));

    // O2 is cancelled twice, then shipped: its later row brings it back.
    EXPECT_EQ(std::set<std::string>(s.active_order_ids.begin(), s.active_order_ids.end()),
              (std::set<std::string>{"O1", "O2", "O3", "O4"}));
    // Month counts include cancelled rows. Dated rows O1 and O2 fall in August; O2's cancelled row
    // and O4 fall in September, so each month counts 2.
    EXPECT_EQ(s.month_counts.size(), 2u);
    EXPECT_EQ(s.month_counts.at("2026-08"), 2u);
    EXPECT_EQ(s.month_counts.at("2026-09"), 2u);
    ASSERT_TRUE(s.first_date && s.last_date);
    EXPECT_EQ(format_date(*s.first_date), "2026-08-03");
    // O1 and O2 share a day. first_date is O2's midnight row, not O1's at 14:05, so time breaks
    // the tie.
    EXPECT_EQ(s.first_date->time, std::chrono::seconds(0));  // the day-first row, at midnight
    EXPECT_EQ(format_date(*s.last_date), "2026-09-30");
}

TEST(FlipkartOrdersReader, MissingOptionalColumnsGiveEmptyTextsAndOneUnit) {
    auto read = read_flipkart_orders(
        grid({{"order_id", "order_item_status", "sku"}, {"O1"}, {"O2", "Delivered", "A"}}));
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->orders.size(), 2u);
    for (const FlipkartOrder& o : read->orders) {
        SCOPED_TRACE(o.order_id);
        EXPECT_EQ(o.fsn, "");
        EXPECT_EQ(o.product_title, "");
        EXPECT_EQ(o.quantity, 1);
        EXPECT_FALSE(o.date.has_value());
    }
    EXPECT_FALSE(read->first_date.has_value());
    EXPECT_TRUE(read->month_counts.empty());
}

// Title rows, an empty first sheet column, a second "SKU" title and a date-valued cell, in both
// workbook formats.
TEST(FlipkartOrdersReader, ReadsTheTitledWorkbookInEitherFormat) {
    for (const char* file : {"orders.xlsx", "orders.xls"}) {
        SCOPED_TRACE(file);
        auto grid = read_sheet_rows(fixture("orders_below_title_rows", file), "Orders");
        ASSERT_TRUE(grid.ok()) << grid.error();
        auto read = read_flipkart_orders(*grid);
        ASSERT_TRUE(read.ok()) << read.error();
        struct Expected {
            const char* order_id;
            const char* sku;
            const char* title;
            std::int64_t quantity;
            const char* date;
        };
        const Expected expected[] = {
            {"OD-1", "SKU-A", "Kettle", 3, "2026-08-03"},
            {"OD-2", "SKU-A", "Kettle", 1, "2026-08-03"},
            {"OD-3", "SKU-B", "Toaster", 2, ""},  // stored as a date value
            {"OD-4", "SKU-B", "Toaster", 1, "2026-08-07"},
            {"OD-5", "SKU-C", "Mixer", 1, "2026-09-01"},
            {"OD-5", "SKU-A", "Kettle", 1, "2026-08-09"},
        };
        ASSERT_EQ(read->orders.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            const FlipkartOrder& o = read->orders[i];
            EXPECT_EQ(o.order_id, expected[i].order_id);
            EXPECT_EQ(o.sku, expected[i].sku);
            EXPECT_EQ(o.product_title, expected[i].title);
            EXPECT_EQ(o.quantity, expected[i].quantity);
            EXPECT_EQ(o.date ? format_date(*o.date) : "", expected[i].date);
        }
    }
}

TEST(FlipkartOrdersRowCount, CountsRowsWithAnOrderIdInEitherWorkbookFormat) {
    for (const char* file : {"orders.xlsx", "orders.xls"}) {
        SCOPED_TRACE(file);
        auto rows = count_flipkart_orders_rows(fixture("orders_below_title_rows", file));
        ASSERT_TRUE(rows.ok()) << rows.error();
        EXPECT_EQ(*rows, 6u);
    }
}

// The counter passes on the sheet, header and format errors unchanged. Unlike
// parse_flipkart_reports, it adds no "Failed to parse" prefix to the header error.
TEST(FlipkartOrdersRowCount, PassesWorkbookAndHeaderFailuresOnUnchanged) {
    const std::string not_workbook = fixture("ads_with_bom", "ads.csv");
    auto wrong_sheet = count_flipkart_orders_rows(fixture("no_sheet_named_orders", "report.xlsx"));
    ASSERT_FALSE(wrong_sheet.ok());
    EXPECT_EQ(wrong_sheet.error(),
              "The workbook has no sheet named \"Orders\". It contains: Sheet1, orders.");
    auto no_header = count_flipkart_orders_rows(fixture("headers_not_named", "orders.xlsx"));
    ASSERT_FALSE(no_header.ok());
    EXPECT_EQ(no_header.error(), kOrdersHeaderMessage);
    auto csv = count_flipkart_orders_rows(not_workbook);
    ASSERT_FALSE(csv.ok());
    EXPECT_EQ(csv.error(),
              "Could not open " + not_workbook + " as a spreadsheet: Cannot detect file format");
}

}  // namespace
}  // namespace zt
