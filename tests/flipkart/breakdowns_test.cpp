// The per-SKU rows, multi-SKU orders and unsettled orders built from order rows and settlement
// totals.

#include "flipkart/breakdowns.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support.hpp"

namespace zt {
namespace {

// Builds an order row: cancelled follows the class of its status, the date is parsed from text,
// and the title and FSN are derived from the SKU. That lets each check tell which row supplied a
// listing.
FlipkartOrder row(std::string order_id, std::string sku, std::string status,
                  std::int64_t quantity = 1, std::string date = "") {
    FlipkartOrder o;
    o.order_id = std::move(order_id);
    o.sku = std::move(sku);
    o.status = std::move(status);
    o.quantity = quantity;
    o.cancelled = flipkart_status_class(o.status, false) == OrderStatusClass::cancelled;
    o.date = parse_report_date(date);
    o.product_title = "Title " + o.sku.str();
    o.fsn = "FSN-" + o.sku.str();
    return o;
}

// Throwing lets gtest report a missing SKU as a failure of the test instead of reading a row that
// is not there.
const SkuRow& find_sku(const std::vector<SkuRow>& rows, const std::string& sku) {
    for (const SkuRow& r : rows) {
        if (r.sku == sku) return r;
    }
    throw std::runtime_error("no row for " + sku);
}

// Expected counts in SkuRow terms: orders by outcome, then units sold, kept and returned.
struct Tally {
    std::int64_t orders_total, delivered, returned, rto, cancelled, units_sold, units_kept,
        units_returned;
};

void expect_tally(const SkuRow& r, const Tally& t) {
    EXPECT_EQ(r.orders_total, t.orders_total);
    EXPECT_EQ(r.orders_delivered, t.delivered);
    EXPECT_EQ(r.orders_returned, t.returned);
    EXPECT_EQ(r.orders_rto, t.rto);
    EXPECT_EQ(r.orders_cancelled, t.cancelled);
    EXPECT_EQ(r.units_sold, t.units_sold);
    EXPECT_EQ(r.units_kept, t.units_kept);
    EXPECT_EQ(r.units_returned, t.units_returned);
}

TEST(FlipkartSkuRows, OrdersAreCreditedToTheSkuOfTheirFirstRow) {
    struct SkuCase {
        const char* sku;
        Tally tally;
    };
    struct Case {
        const char* name;
        std::vector<FlipkartOrder> orders;
        std::vector<std::string> returned_ids;
        std::vector<SkuCase> expected;
    };
    // Order counts go only to the SKU of an order's first row, while units go to each row's own
    // SKU, so B in the first case has 2 units and no orders. In the courier case 7 units are sold:
    // RTO's 2 count as returned, ON_HOLD's 3 as neither, and the 1 + 1 of the last two orders as
    // kept.
    const Case cases[] = {
        {"two SKUs delivered in one order",
         {row("O1", "A", "Delivered", 1), row("O1", "B", "Delivered", 2)},
         {},
         {{"A", {1, 1, 0, 0, 0, 1, 1, 0}}, {"B", {0, 0, 0, 0, 0, 2, 2, 0}}}},
        {"one SKU over two rows",
         {row("O1", "A", "Delivered", 2), row("O1", "A", "Delivered", 3)},
         {},
         {{"A", {1, 1, 0, 0, 0, 5, 5, 0}}}},
        {"a settlement refund turns delivered into returned",
         {row("O1", "A", "Delivered", 2)},
         {"O1"},
         {{"A", {1, 0, 1, 0, 0, 2, 0, 2}}}},
        {"a cancelled first row, then a shipped one",
         {row("O1", "A", "Cancelled", 1), row("O1", "B", "Shipped", 4)},
         {},
         {{"A", {1, 0, 0, 0, 1, 0, 0, 0}}, {"B", {0, 0, 0, 0, 0, 4, 4, 0}}}},
        {"an empty SKU first credits the order to nobody",
         {row("O1", "", "Delivered", 1), row("O1", "A", "Delivered", 1)},
         {},
         {{"A", {0, 0, 0, 0, 0, 1, 1, 0}}}},
        {"courier returns and others",
         {row("O1", "A", "RTO_COMPLETED", 2), row("O2", "A", "ON_HOLD", 3),
          row("O3", "A", "PENDING", 1), row("O4", "A", "IN_TRANSIT", 1)},
         {},
         {{"A", {4, 0, 0, 1, 0, 7, 2, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementTotals totals;
        for (const auto& id : c.returned_ids) totals.returned_order_ids.insert(id);
        // These totals hold only refund flags, so the rows come from the orders alone. An empty
        // SKU gets no row of its own.
        const auto rows = build_flipkart_sku_rows(c.orders, totals);
        ASSERT_EQ(rows.size(), c.expected.size());
        for (const SkuCase& s : c.expected) {
            SCOPED_TRACE(s.sku);
            expect_tally(find_sku(rows, s.sku), s.tally);
        }
    }
}

TEST(FlipkartSkuRows, JoinsBothSidesSortedBySku) {
    SettlementTotals totals;
    // The checks below read these fields as gross sales, attributed fees, refunded units and
    // refund amount.
    totals.sku_totals["S-ONLY"] = SkuSettlement{250.0, 30.0, 1, 90.0};
    totals.sku_totals["B"] = SkuSettlement{100.0, 12.5, 0, 0.0};
    // SKUs match case-sensitively, so b and B are separate rows, and sorting by bytes puts B and
    // S-ONLY before b.
    std::vector<FlipkartOrder> orders = {row("O1", "b", "Returned"), row("O2", "B", "Delivered"),
                                         row("O3", "B", "Returned")};
    orders[2].product_title = "a later title";
    const auto rows = build_flipkart_sku_rows(orders, totals);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].sku, "B");
    EXPECT_EQ(rows[1].sku, "S-ONLY");
    EXPECT_EQ(rows[2].sku, "b");

    const SkuRow& b = rows[0];
    EXPECT_EQ(b.product_name, "Title B");
    EXPECT_EQ(b.asin, "FSN-B");
    EXPECT_EQ(b.gross_item_sales, 100.0);
    EXPECT_EQ(b.net_product_sales, 100.0);
    EXPECT_EQ(b.attributed_fees, 12.5);
    // B has one delivered and one returned order, so 1 of 2 gives a return rate of 50.
    EXPECT_EQ(b.return_rate, 50.0);

    // A SKU known only from settlements gets a row with no listing and zero counts, and its return
    // rate is 0, not a division by zero.
    const SkuRow& only = rows[1];
    EXPECT_EQ(only.product_name, "");
    EXPECT_EQ(only.asin, "");
    expect_tally(only, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(only.return_rate, 0.0);
    EXPECT_EQ(only.gross_item_sales, 250.0);
    EXPECT_EQ(only.attributed_fees, 30.0);
    EXPECT_EQ(only.units_refunded, 1);
    EXPECT_EQ(only.refund_amount, 90.0);

    const SkuRow& lower = rows[2];
    EXPECT_EQ(lower.gross_item_sales, 0.0);
    // b has no settlement entry, so its sales are positive zero, and its single returned order
    // gives 100.
    EXPECT_FALSE(std::signbit(lower.gross_item_sales));
    EXPECT_EQ(lower.return_rate, 100.0);
}

TEST(FlipkartSkuRows, TheListingIsTheSkusFirstRowWhateverItsStatus) {
    // The first row is cancelled, yet the title and FSN are still taken from it.
    std::vector<FlipkartOrder> orders = {row("O1", "A", "Cancelled"), row("O2", "A", "Delivered")};
    orders[1].product_title = "a later title";
    orders[1].fsn = "a later FSN";
    const auto rows = build_flipkart_sku_rows(orders, SettlementTotals{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].product_name, "Title A");
    EXPECT_EQ(rows[0].asin, "FSN-A");
}

TEST(FlipkartSkuRows, UnitSumsSaturate) {
    // Adding two rows of the largest int64 quantity would overflow, so the sums stop at the
    // maximum.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const auto rows = build_flipkart_sku_rows(
        {row("O1", "A", "Delivered", max), row("O2", "A", "Delivered", max)}, SettlementTotals{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].units_sold, max);
    EXPECT_EQ(rows[0].units_kept, max);
}

TEST(FlipkartMultiSkuOrders, OrdersWithTwoOrMoreDistinctSkus) {
    SettlementTotals totals;
    totals.order_settlement["O2"] = 640.0;
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // An order's rows are scattered through the list. An order is listed when it has at least two
    // distinct SKUs, where the empty SKU counts as one. O1 has only A and is left out.
    std::vector<FlipkartOrder> orders = {
        row("O9", "B", "Shipped", 2),   row("O1", "A", "Delivered", 2),
        row("O2", "C", "Cancelled", 1), row("O1", "A", "Delivered", 3),
        row("O2", "A", "Delivered", 4), row("O9", "", "Shipped", 1),
        row("O2", "C", "Delivered", 5), row("O7", "X", "Shipped", max),
        row("O7", "X", "Shipped", max), row("O7", "Y", "Shipped", 1),
    };
    orders[6].product_title = "not the first C row";
    const auto result = build_flipkart_multi_sku_orders(orders, totals);
    // Orders come back sorted by order ID, and each order's lines by SKU with the empty SKU first.
    ASSERT_EQ(result.size(), 3u);

    EXPECT_EQ(result[0].order_id, "O2");
    // The status is the first row's, Cancelled, even though later rows of O2 were delivered.
    EXPECT_EQ(result[0].status, "Cancelled");
    EXPECT_EQ(result[0].settlement, 640.0);
    ASSERT_EQ(result[0].lines.size(), 2u);
    EXPECT_EQ(result[0].lines[0].sku, "A");
    EXPECT_EQ(result[0].lines[0].units, 4);
    EXPECT_EQ(result[0].lines[1].sku, "C");
    // C's units are 1 + 5 from a cancelled row and a delivered row, and its listing comes from C's
    // first row, not orders[6].
    EXPECT_EQ(result[0].lines[1].units, 6);
    EXPECT_EQ(result[0].lines[1].product_name, "Title C");
    EXPECT_EQ(result[0].lines[1].asin, "FSN-C");

    EXPECT_EQ(result[1].order_id, "O7");
    // X's two quantities at the maximum saturate instead of wrapping.
    EXPECT_EQ(result[1].lines[0].units, max);

    EXPECT_EQ(result[2].order_id, "O9");
    // O9 has no settlement entry, so its settlement is 0.
    EXPECT_EQ(result[2].settlement, 0.0);
    ASSERT_EQ(result[2].lines.size(), 2u);
    EXPECT_EQ(result[2].lines[0].sku, "");
    EXPECT_EQ(result[2].lines[1].sku, "B");
}

TEST(FlipkartMultiSkuOrders, AnOrderOfManySkusKeepsEachOnce) {
    std::vector<FlipkartOrder> orders;
    // Each of 40 SKUs appears twice, in two passes, so each must become one line holding 2 units.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i)
            orders.push_back(row("O1", "SKU-" + std::to_string(i), "Shipped"));
    }
    const auto result = build_flipkart_multi_sku_orders(orders, SettlementTotals{});
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].lines.size(), 40u);
    for (const MultiSkuLine& line : result[0].lines) {
        SCOPED_TRACE(line.sku);
        EXPECT_EQ(line.units, 2);
    }
}

TEST(FlipkartUnsettledOrders, FirstLiveRowOfOrdersNoSettlementLists) {
    SettlementTotals totals;
    totals.settlement_order_ids.insert("SETTLED");
    totals.returned_order_ids.insert("O-FLAGGED");
    // SETTLED has a settlement and is left out. O1, O4 and O-FLAGGED are left out because their
    // first non-cancelled row is Approved or Pending, even though O4 later has a delivered row. O3
    // is listed with D, its first non-cancelled row.
    const std::vector<FlipkartOrder> orders = {
        row("O5", "A", "Delivered", 1, "2026-08-03 10:00:00"),
        row("O1", "B", "Approved"),
        row("SETTLED", "A", "Delivered"),
        row("O3", "C", "Cancelled"),
        row("O3", "D", "Shipped", 1, "2026-08-04"),
        row("O4", "E", "Pending"),
        row("O4", "E", "Delivered"),
        row("O2", "F", "Return Requested"),
        row("O-FLAGGED", "G", "Approved"),  // the settlements' flag plays no part here
        row("O6", "H", "Delivered"),
    };
    // Results come sorted by order ID, and a purchase date keeps only the day of a timestamp.
    // Every row here has item price 0 and is not marked as estimated.
    const auto result = build_flipkart_unsettled_orders(orders, totals);
    struct Expected {
        const char* order_id;
        const char* sku;
        const char* date;
        const char* status;
    };
    const Expected expected[] = {
        {"O2", "F", "", "Return Requested"},
        {"O3", "D", "2026-08-04", "Shipped"},
        {"O5", "A", "2026-08-03", "Delivered"},
        {"O6", "H", "", "Delivered"},
    };
    ASSERT_EQ(result.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].order_id);
        EXPECT_EQ(result[i].order_id, expected[i].order_id);
        EXPECT_EQ(result[i].sku, expected[i].sku);
        EXPECT_EQ(result[i].purchase_date, expected[i].date);
        EXPECT_EQ(result[i].status, expected[i].status);
        EXPECT_EQ(result[i].item_price, 0.0);
        EXPECT_FALSE(result[i].price_is_estimated);
    }
}

}  // namespace
}  // namespace zt
