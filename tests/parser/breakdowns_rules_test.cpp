// The breakdowns' rules: per-SKU order outcomes and units, state names and their ties, and the
// merging and ordering of multi-SKU orders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/breakdowns.hpp"

namespace zt {
namespace {

// Builds one order line with defaults for the fields most cases leave alone; a case passes only
// the id, SKU and quantity, and adds status or state when those matter to it.
OrderRow line(std::string_view id, std::string_view sku, std::int64_t quantity,
              std::string_view status = "Shipped - Delivered to Buyer",
              std::string_view state = "KERALA") {
    OrderRow row;
    row.order_id = id;
    row.sku = sku;
    row.status = status;
    row.state = state;
    row.product_name = sku;  // stands in for the name
    row.asin = "B0TEST";
    row.quantity = quantity;
    // The cancelled flag comes from the status text, matched case-sensitively on "ancel", so
    // "Cancelled" is flagged and "Shipped" or "Pending" is not.
    row.cancelled = status.find("ancel") != std::string_view::npos;
    return row;
}

// Orders built from lines; every non-cancelled line's SKU gets sales so that it has a row.
struct Month {
    AmazonOrders orders;
    TransactionTotals payments;
    TextMap<OrderStatusClass> classes;

    // Units of non-cancelled lines are summed per SKU before the rows are moved in, so a SKU whose
    // every line is cancelled gets no sales entry. That is why X needs a payments entry below and
    // why Z ends up with no row.
    explicit Month(std::vector<OrderRow> rows) {
        for (const OrderRow& row : rows) {
            if (!row.cancelled) orders.sku_sales[row.sku].units_sold += row.quantity;
        }
        // The move must follow the loop, because the loop reads the same vector.
        orders.order_rows = std::move(rows);
    }
    // Returns the month itself so that classes can be chained. A second call for the same id
    // overwrites the earlier class.
    Month& cls(std::string_view id, OrderStatusClass c) {
        classes[id] = c;
        return *this;
    }
    // Payments stay empty unless a case fills them, so settlements and refund figures read as
    // none.
    AmazonBreakdowns run() const { return build_amazon_breakdowns(orders, payments, classes); }
};

// Scans linearly and returns null when the SKU has no row, so a case can assert that a row is
// absent.
const SkuRow* find_sku(const AmazonBreakdowns& b, std::string_view sku) {
    for (const SkuRow& row : b.sku_rows) {
        if (row.sku == sku) return &row;
    }
    return nullptr;
}

// Each order counts once per SKU under its class, and units land in kept or returned by that
// class. Order 8 has no class, so for SKU A its 7 units and its order add nothing: A stays at one
// order and three kept units.
TEST(AmazonSkuStats, OrdersCountOncePerSkuAndUnitsFollowTheOrdersClass) {
    Month m({
        line("402-0000000-0000001", "A", 1),
        line("402-0000000-0000001", "A", 2),
        line("402-0000000-0000002", "X", 1, "Cancelled"),
        line("402-0000000-0000002", "Y", 2, "Shipped"),
        line("402-0000000-0000003", "R", 2),
        line("402-0000000-0000004", "O", 1, "Shipping"),
        line("402-0000000-0000005", "P", 4, "Pending"),
        line("402-0000000-0000006", "T", 5, "Shipped"),
        line("402-0000000-0000007", "RTO", 1, "Shipped - Returned to Seller"),
        line("402-0000000-0000008", "A", 7),  // no class: left out of the statistics
        line("402-0000000-0000009", "Z", 1, "Cancelled"),
    });
    // Order 8 is left out of the chain on purpose, while Z's order is classed cancelled even
    // though Z has no sales.
    m.cls("402-0000000-0000001", OrderStatusClass::delivered)
        .cls("402-0000000-0000002", OrderStatusClass::cancelled)
        .cls("402-0000000-0000003", OrderStatusClass::returned)
        .cls("402-0000000-0000004", OrderStatusClass::other)
        .cls("402-0000000-0000005", OrderStatusClass::pending)
        .cls("402-0000000-0000006", OrderStatusClass::inTransit)
        .cls("402-0000000-0000007", OrderStatusClass::rto)
        .cls("402-0000000-0000009", OrderStatusClass::cancelled);
    m.payments.sku_totals["X"] = SkuTransactionTotals{};  // gives the all-cancelled X a row
    // The reimbursement of order 3 is what turns R's returned units into kept units in the table.
    m.payments.reimbursed_order_ids.insert("402-0000000-0000003");
    // GHOST appears only in payments. Its row takes sales of 250 and one refunded unit from these
    // totals and has no order, name or ASIN.
    m.payments.sku_totals["GHOST"] = SkuTransactionTotals{250.0, 30.0, 1, 99.0};
    const AmazonBreakdowns b = m.run();

    struct Expect {
        const char* sku;
        std::int64_t total, delivered, returned, rto, cancelled, kept, returned_units;
    };
    const Expect table[] = {
        {"A", 1, 1, 0, 0, 0, 3, 0},    // two lines of one SKU: one order, three units kept
        {"X", 1, 0, 0, 0, 1, 0, 0},    // the cancelled line adds no units
        {"Y", 1, 0, 0, 0, 1, 0, 2},    // a shipped line of a cancelled order: units returned
        {"R", 1, 0, 1, 0, 0, 2, 0},    // returned but reimbursed: units kept
        {"O", 1, 1, 0, 0, 0, 0, 1},    // class other counts as delivered, its units returned
        {"P", 1, 1, 0, 0, 0, 4, 0},    // pending keeps its units
        {"T", 1, 1, 0, 0, 0, 5, 0},    // in transit too
        {"RTO", 1, 0, 0, 1, 0, 0, 1},  // returned to origin
        {"GHOST", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.sku);
        const SkuRow* row = find_sku(b, e.sku);
        // ASSERT ends the test at a missing row, so the checks below never dereference null.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->orders_total, e.total);
        EXPECT_EQ(row->orders_delivered, e.delivered);
        EXPECT_EQ(row->orders_returned, e.returned);
        EXPECT_EQ(row->orders_rto, e.rto);
        EXPECT_EQ(row->orders_cancelled, e.cancelled);
        EXPECT_EQ(row->units_kept, e.kept);
        EXPECT_EQ(row->units_returned, e.returned_units);
    }
    const SkuRow* ghost = find_sku(b, "GHOST");
    EXPECT_EQ(ghost->product_name, "");
    EXPECT_EQ(ghost->asin, "");
    EXPECT_EQ(ghost->units_sold, 0);
    EXPECT_EQ(ghost->net_product_sales, 250.0);
    EXPECT_EQ(ghost->units_refunded, 1);
    // GHOST has no orders, so its rate is zero rather than a division by zero.
    EXPECT_EQ(ghost->return_rate, 0.0);
    // RTO's single order is rto, so one out of one order gives a rate of 100.
    EXPECT_EQ(find_sku(b, "RTO")->return_rate, 100.0);
    // Z sold nothing and no transaction names it: no row.
    EXPECT_EQ(find_sku(b, "Z"), nullptr);
    // Sorted by SKU in byte order.
    std::vector<std::string> skus;
    for (const SkuRow& row : b.sku_rows) skus.push_back(row.sku.str());
    // Byte order puts "GHOST" before "O" and "R" before "RTO", since a prefix sorts first.
    EXPECT_EQ(skus, (std::vector<std::string>{"A", "GHOST", "O", "P", "R", "RTO", "T", "X", "Y"}));
}

// Name and ASIN are taken from the first line of the SKU even when that line is cancelled. The
// cancelled order still counts in the total of 2, and because neither order is returned the rate
// stays zero.
TEST(AmazonSkuStats, NameAndAsinComeFromTheSkusFirstLineCancelledOrNot) {
    Month m(
        {line("402-0000000-0000001", "A", 1, "Cancelled"), line("402-0000000-0000002", "A", 1)});
    // Month holds the rows in file order, so index 0 is the cancelled first line; the names are
    // overwritten after construction to tell the lines apart.
    m.orders.order_rows[0].product_name = "First name";
    m.orders.order_rows[1].product_name = "Later name";
    m.cls("402-0000000-0000001", OrderStatusClass::cancelled)
        .cls("402-0000000-0000002", OrderStatusClass::delivered);
    const AmazonBreakdowns b = m.run();
    ASSERT_EQ(b.sku_rows.size(), 1u);
    EXPECT_EQ(b.sku_rows[0].product_name, "First name");
    EXPECT_EQ(b.sku_rows[0].orders_total, 2);
    EXPECT_EQ(b.sku_rows[0].return_rate, 0.0);
}

// A state row takes its display name from the tally's spellings. The most orders win first, then
// the shorter name, then the first in byte order, and an empty tally gives "Unknown".
TEST(AmazonStateRows, NameTies) {
    using Names = std::map<std::string_view, std::uint64_t>;
    struct Case {
        const char* name;
        Names names;
        std::string expected;
    };
    const Case cases[] = {
        {"equal counts: the shorter name", {{"TAMIL NADU", 2}, {"TAMILNADU", 2}}, "TAMILNADU"},
        {"more orders beat a shorter name", {{"TAMIL NADU", 3}, {"TAMILNADU", 2}}, "TAMIL NADU"},
        {"equal counts and lengths: the first in byte order", {{"BA", 1}, {"AB", 1}}, "AB"},
        {"no name", {}, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateTally tally;
        tally.names = c.names;
        EXPECT_EQ(state_breakdown_row(tally).state, c.expected);
    }
    // The key drops spaces and the ampersand and upper-cases, so spellings that differ only in
    // spacing fall into one tally.
    EXPECT_EQ(state_key("TAMIL NADU"), "TAMILNADU");
    EXPECT_EQ(state_key("JAMMU & KASHMIR"), "JAMMUKASHMIR");
    EXPECT_EQ(state_key("Unknown"), "UNKNOWN");
}

// Each order is placed in one state, by its first line. TAMIL NADU (orders 1 and 2) and TAMILNADU
// (orders 3 and 4) share a key, which makes four orders; the spellings tie at 2 each, so the
// shorter "TAMILNADU" names the row.
TEST(AmazonStateRows, FirstLineDecidesOneRowPerKeyMostOrdersFirst) {
    Month m({
        line("402-0000000-0000001", "A", 1, "Shipped - Delivered to Buyer", "TAMIL NADU"),
        line("402-0000000-0000001", "B", 1, "Shipped - Delivered to Buyer", "GOA"),
        line("402-0000000-0000002", "A", 1, "Cancelled", "TAMIL NADU"),
        line("402-0000000-0000003", "A", 1, "Shipped", "TAMILNADU"),
        line("402-0000000-0000004", "A", 1, "Shipped", "TAMILNADU"),
        line("402-0000000-0000005", "A", 1, "Shipped", "KERALA"),
        line("402-0000000-0000006", "A", 1, "Shipped", "GOA"),
        line("402-0000000-0000007", "A", 1, "Shipped", "Unknown"),
    });
    m.cls("402-0000000-0000001", OrderStatusClass::returned)
        .cls("402-0000000-0000002", OrderStatusClass::cancelled)
        .cls("402-0000000-0000003", OrderStatusClass::rto)
        .cls("402-0000000-0000004", OrderStatusClass::inTransit)
        .cls("402-0000000-0000005", OrderStatusClass::delivered)
        .cls("402-0000000-0000006", OrderStatusClass::other)
        .cls("402-0000000-0000007", OrderStatusClass::pending);
    const AmazonBreakdowns b = m.run();
    // The four rows are TAMILNADU, GOA, KERALA and Unknown; order 1's GOA line adds nothing.
    ASSERT_EQ(b.state_rows.size(), 4u);
    EXPECT_EQ(b.state_rows[0].state, "TAMILNADU");
    EXPECT_EQ(b.state_rows[0].orders_total, 4);
    EXPECT_EQ(b.state_rows[0].returned, 1);
    EXPECT_EQ(b.state_rows[0].cancelled, 1);
    EXPECT_EQ(b.state_rows[0].rto, 1);
    // The one delivered order is order 4, which is in transit, so in-transit orders count as
    // delivered here as they do in the SKU statistics.
    EXPECT_EQ(b.state_rows[0].delivered, 1);
    // The returned order plus the rto order make two out of four orders, which gives 50.
    EXPECT_EQ(b.state_rows[0].return_rate, 50.0);
    // One order each: by name, byte order.
    EXPECT_EQ(b.state_rows[1].state, "GOA");  // the first order's second line does not count
    EXPECT_EQ(b.state_rows[1].orders_total, 1);
    EXPECT_EQ(b.state_rows[2].state, "KERALA");
    EXPECT_EQ(b.state_rows[3].state, "Unknown");
}

// An order is built only when its lines name two or more SKUs. Quantities are summed per SKU and
// lines are sorted by SKU in byte order, whatever their order in the file.
TEST(AmazonMultiSkuOrders, LinesMergedPerSkuAndSortedBySku) {
    struct Case {
        const char* name;
        std::vector<OrderRow> rows;
        std::vector<std::pair<std::string, std::int64_t>> lines;  // empty: not listed
    };
    const std::string_view id = "402-0000000-0000001";
    const Case cases[] = {
        {"A, B, A: A's quantities summed",
         {line(id, "A", 1), line(id, "B", 2), line(id, "A", 3)},
         {{"A", 4}, {"B", 2}}},
        {"file order B, A", {line(id, "B", 1), line(id, "A", 1)}, {{"A", 1}, {"B", 1}}},
        {"byte order",
         {line(id, "sku-1", 1), line(id, "SKU-9", 1), line(id, "SKU-10", 1)},
         {{"SKU-10", 1}, {"SKU-9", 1}, {"sku-1", 1}}},
        {"two lines of one SKU", {line(id, "A", 1), line(id, "A", 2)}, {}},
        {"a cancelled line counts",
         {line(id, "A", 1, "Cancelled"), line(id, "B", 1, "Shipped")},
         {{"A", 1}, {"B", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderGroup group;
        // The group holds pointers into c.rows, which lives for the whole iteration.
        for (const OrderRow& row : c.rows) group.rows.push_back(&row);
        group.status = c.rows[0].status;
        // The empty settlement map means every built order reads a settlement of 0.
        auto order = build_multi_sku_order(id, group, {});
        // The cases that expect no lines are exactly those whose lines all share one SKU.
        ASSERT_EQ(order.has_value(), !c.lines.empty());
        if (!order) continue;
        EXPECT_EQ(order->order_id, id);
        EXPECT_EQ(order->status, c.rows[0].status);
        EXPECT_EQ(order->settlement, 0.0);
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const MultiSkuLine& l : order->lines) got.emplace_back(l.sku, l.units);
        EXPECT_EQ(got, c.lines);
    }
}

// Orders 2 and 5 tie at 100 and are ordered by id. Order 4 has no settlement and reads 0, so it
// comes before order 3 at -20. Order 1 is left out, despite its 500, because it names one SKU.
TEST(AmazonMultiSkuOrders, LargestSettlementFirstUnpaidBeforeNegativeTiesByOrderId) {
    Month m({
        line("402-0000000-0000005", "A", 1), line("402-0000000-0000005", "B", 1),  // 100
        line("402-0000000-0000004", "A", 1), line("402-0000000-0000004", "B", 1),  // unpaid
        line("402-0000000-0000003", "A", 1), line("402-0000000-0000003", "B", 1),  // -20
        line("402-0000000-0000002", "A", 1), line("402-0000000-0000002", "B", 1),  // 100
        line("402-0000000-0000001", "A", 1),                                       // one SKU
    });
    // Every order gets a class, so none is dropped for lacking one.
    for (std::string_view id : {"402-0000000-0000001", "402-0000000-0000002", "402-0000000-0000003",
                                "402-0000000-0000004", "402-0000000-0000005"}) {
        m.cls(id, OrderStatusClass::delivered);
    }
    m.payments.settlement_by_order["402-0000000-0000005"] = 100.0;
    m.payments.settlement_by_order["402-0000000-0000003"] = -20.0;
    m.payments.settlement_by_order["402-0000000-0000002"] = 100.0;
    m.payments.settlement_by_order["402-0000000-0000001"] = 500.0;
    const AmazonBreakdowns b = m.run();
    std::vector<std::string> ids;
    for (const MultiSkuOrder& o : b.multi_sku_orders) ids.push_back(o.order_id.str());
    EXPECT_EQ(ids, (std::vector<std::string>{"402-0000000-0000002", "402-0000000-0000005",
                                             "402-0000000-0000004", "402-0000000-0000003"}));
    // Index 2 is order 4, whose settlement reads 0 because the map has no entry for it.
    EXPECT_EQ(b.multi_sku_orders[2].settlement, 0.0);
}

// Orders of many lines take the set-based path; the answer is the same.
TEST(AmazonMultiSkuOrders, LargeOrdersMergeLikeSmallOnes) {
    std::vector<std::string> skus;
    // The 50 lines cycle through S0 to S6, so S0 falls at i = 0, 7, …, 49 (8 times) and each other
    // SKU falls 7 times.
    for (int i = 0; i < 50; ++i) skus.push_back("S" + std::to_string(i % 7));
    std::vector<OrderRow> rows;
    for (const std::string& sku : skus) rows.push_back(line("402-0000000-0000001", sku, 1));
    Month m(rows);
    m.cls("402-0000000-0000001", OrderStatusClass::delivered);
    const AmazonBreakdowns b = m.run();
    ASSERT_EQ(b.multi_sku_orders.size(), 1u);
    ASSERT_EQ(b.multi_sku_orders[0].lines.size(), 7u);
    EXPECT_EQ(b.multi_sku_orders[0].lines[0].units, 8);  // S0 at 0, 7, ..., 49
    // Index 6 is S6, at i = 6, 13, …, 48, which is 7 lines; single-digit names make byte order
    // match numeric order.
    EXPECT_EQ(b.multi_sku_orders[0].lines[6].units, 7);
    const SkuRow* s0 = find_sku(b, "S0");
    ASSERT_NE(s0, nullptr);
    // Eight lines of S0 still make one order, and they keep all 8 units.
    EXPECT_EQ(s0->orders_total, 1);
    EXPECT_EQ(s0->units_kept, 8);
}

}  // namespace
}  // namespace zt
