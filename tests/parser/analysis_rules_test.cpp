// The reconciliation's boundary rules: the unsettled cutoff to the second, the estimated price,
// the fee-outlier groups, the coverage count and the fee and account-charge lines.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "parser/amazon_report.hpp"
#include "parser/analysis.hpp"

namespace zt {
namespace {

using namespace std::chrono;

// Builds a DateTime from a calendar date, seconds since midnight and extra nanoseconds. The
// defaults give midnight.
DateTime at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0,
            std::int64_t nanos = 0) {
    return DateTime{year_month_day{year{y}, month{m}, day{d}}, seconds{hh * 3600 + mm * 60 + ss},
                    nanoseconds{nanos}};
}

// Builds one order line with fixed state, quantity 1 and a default price of 500. The cancelled
// flag sets both the status text and the flag together.
OrderRow line(std::string_view id, std::optional<DateTime> bought, double price = 500.0,
              bool cancelled = false, std::string_view sku = "A-1") {
    OrderRow row;
    row.order_id = id;
    row.sku = sku;
    row.status = cancelled ? "Cancelled" : "Shipped";
    row.state = "KERALA";
    row.item_price = price;
    row.quantity = 1;
    row.purchased_at = bought;
    row.cancelled = cancelled;
    return row;
}

TEST(AmazonUnsettledOrders, CutoffAndFirstPaymentToTheSecond) {
    // Last payment 2026-08-30 10:00:00: the cutoff is 21 days earlier, 2026-08-09 10:00:00.
    TransactionTotals payments;
    payments.first_payment_at = at(2026, 8, 1, 10);
    payments.last_payment_at = at(2026, 8, 30, 10);
    // Marks order 9 as seen in the transaction report, so its case checks that a paid order is
    // never unsettled.
    payments.order_ids_seen.insert("402-0000000-0000009");
    const auto cutoff = settlement_cutoff(payments.last_payment_at);
    ASSERT_TRUE(cutoff.has_value());
    EXPECT_EQ(*cutoff, at(2026, 8, 9, 10));
    AmazonOrders orders;

    struct Case {
        const char* name;
        OrderRow row;
        bool unsettled;
    };
    // Both bounds are inclusive, to the nanosecond: bought exactly at the cutoff or exactly at the
    // first payment counts, and one nanosecond past the cutoff does not. Undated, cancelled and
    // paid lines are never unsettled.
    const Case cases[] = {
        {"bought at the cutoff", line("402-0000000-0000001", at(2026, 8, 9, 10)), true},
        {"a second after the cutoff", line("402-0000000-0000002", at(2026, 8, 9, 10, 0, 1)), false},
        {"a nanosecond after the cutoff", line("402-0000000-0000003", at(2026, 8, 9, 10, 0, 0, 1)),
         false},
        {"a second before the cutoff", line("402-0000000-0000004", at(2026, 8, 9, 9, 59, 59)),
         true},
        {"at the first payment", line("402-0000000-0000005", at(2026, 8, 1, 10)), true},
        {"a second before the first payment",
         line("402-0000000-0000006", at(2026, 8, 1, 9, 59, 59)), false},
        {"undated", line("402-0000000-0000007", std::nullopt), false},
        {"cancelled", line("402-0000000-0000008", at(2026, 8, 5), 500.0, true), false},
        {"counted by the transaction report", line("402-0000000-0000009", at(2026, 8, 5)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unsettled_order_row(c.row, payments, cutoff, orders).has_value(), c.unsettled);
    }

    // Without a cutoff, or without a first payment, the same line that counted above is not
    // unsettled.
    const OrderRow inside = line("402-0000000-0000001", at(2026, 8, 9, 10));
    EXPECT_FALSE(unsettled_order_row(inside, payments, std::nullopt, orders).has_value());
    TransactionTotals no_first = TransactionTotals{};
    no_first.last_payment_at = payments.last_payment_at;
    EXPECT_FALSE(unsettled_order_row(inside, no_first, cutoff, orders).has_value());
    EXPECT_FALSE(settlement_cutoff(std::nullopt).has_value());
    // At the calendar's very start there is no cutoff, so nothing is unsettled.
    EXPECT_FALSE(settlement_cutoff(at(-32767, 1, 1, 10)).has_value());
}

// A price that is zero, negative or NaN is replaced by the SKU's sales over its units: 1000 / 4 =
// 250. A SKU with no units or no sales gives 0. Every replaced price is flagged as estimated.
TEST(AmazonUnsettledOrders, OwnPriceOrTheSkuAveragePerUnit) {
    TransactionTotals payments;
    payments.first_payment_at = at(2026, 8, 1);
    payments.last_payment_at = at(2026, 9, 20);
    const auto cutoff = settlement_cutoff(payments.last_payment_at);
    AmazonOrders orders;
    // Four units sold for 1000 in total. NO-UNITS has sales of 300 but zero units.
    orders.sku_sales["A-1"] = SkuSales{4, 1000.0};
    orders.sku_sales["NO-UNITS"] = SkuSales{0, 300.0};

    struct Case {
        const char* name;
        double price;
        std::string_view sku;
        double expected;
        bool estimated;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"own price", 118.0, "A-1", 118.0, false},
        {"zero price: 1000 over 4 units", 0.0, "A-1", 250.0, true},
        {"negative price", -5.0, "A-1", 250.0, true},
        {"unreadable price", nan, "A-1", 250.0, true},
        {"SKU without units", 0.0, "NO-UNITS", 0.0, true},
        {"SKU without sales", 0.0, "UNSOLD", 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = unsettled_order_row(
            line("402-0000000-0000001", at(2026, 8, 3, 12), c.price, false, c.sku), payments,
            cutoff, orders);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->item_price, c.expected);
        EXPECT_EQ(entry->price_is_estimated, c.estimated);
        // The purchase date is the calendar day of the purchase time, without the clock part.
        EXPECT_EQ(entry->purchase_date, "2026-08-03");
        EXPECT_EQ(entry->status, "Shipped");
    }
}

// Every line is listed separately, even two lines of one order. They are ordered by price, largest
// first: B and D at 300 before A and C at 100, with ties kept in file order. Their sum is 100 +
// 300 + 100 + 300 = 800.
TEST(AmazonUnsettledOrders, EveryLineListedLargestPriceFirstTiesInFileOrder) {
    TransactionTotals payments;
    payments.first_payment_at = at(2026, 8, 1);
    payments.last_payment_at = at(2026, 9, 20);
    AmazonOrders orders;
    orders.order_rows = {
        line("402-0000000-0000001", at(2026, 8, 2), 100.0, false, "A"),
        line("402-0000000-0000001", at(2026, 8, 2), 300.0, false, "B"),
        line("402-0000000-0000002", at(2026, 8, 3), 100.0, false, "C"),
        line("402-0000000-0000003", at(2026, 8, 4), 300.0, false, "D"),
    };
    auto list = unsettled_orders(orders, payments, settlement_cutoff(payments.last_payment_at));
    std::vector<std::string> skus;
    for (const auto& entry : list) skus.push_back(entry.sku.str());
    EXPECT_EQ(skus, (std::vector<std::string>{"B", "D", "A", "C"}));
    EXPECT_EQ(sum_item_prices(list), 800.0);
    // The sum over an empty list carries a negative sign, as signbit shows.
    EXPECT_TRUE(std::signbit(sum_item_prices({})));
}

// Within one SKU, the fees are sorted and the typical fee is the one at index n/2. An outlier is a
// fee strictly above 1.2 times the typical fee. For 40, 40, 50, 100 the typical fee is 50 and the
// threshold 60, so 100 is an outlier with excess 50. For 10 to 40 and 100 the typical fee is 30
// and the threshold 36, giving excesses 70 and 10.
TEST(AmazonFeeOutliers, GroupsTypicalFeeAndThreshold) {
    struct Case {
        const char* name;
        std::vector<double> fees;  // one SKU, file order
        std::vector<double> excess;
    };
    // A SKU needs at least four charges, and a typical fee of 0 yields no outliers. For six fees,
    // index 3 gives a typical fee of 20, so both 100s exceed it by 80.
    const Case cases[] = {
        {"typical 50 (index 2 of four), threshold 60", {40, 40, 50, 100}, {50}},
        {"exactly 1.2 times is no outlier", {40, 40, 50, 60}, {}},
        {"two outliers, largest excess first", {10, 20, 30, 40, 100}, {70, 10}},
        {"three charges are too few", {40, 40, 400}, {}},
        {"typical fee 0", {0, 0, 0, 0, 5}, {}},
        {"unsorted fees, typical 30", {30, 10, 40, 20}, {10}},
        {"an even count takes the upper middle", {10, 10, 20, 20, 100, 100}, {80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WeightHandlingCharge> charges;
        for (double fee : c.fees) charges.push_back({"402-0000000-0000001", "HM-MAT", fee});
        std::vector<double> excess;
        for (const FeeOutlier& o : fee_outliers(charges)) excess.push_back(o.excess);
        EXPECT_EQ(excess, c.excess);
    }
}

// Charges are grouped by SKU. B's fees sort to 40, 40, 40, 100, with a typical fee of 40, so its
// outlier has excess 60. A's typical fee is 50, so 110 has excess 60. C has one charge and is
// skipped. With equal excesses, B's outlier, earlier in the list, comes first.
TEST(AmazonFeeOutliers, RecordsAndOrderAcrossSkus) {
    const std::vector<WeightHandlingCharge> charges = {
        {"402-0000000-0000001", "B", 40},  {"402-0000000-0000002", "A", 50},
        {"402-0000000-0000003", "B", 40},  {"402-0000000-0000004", "A", 50},
        {"402-0000000-0000005", "B", 100}, {"402-0000000-0000006", "A", 50},
        {"402-0000000-0000007", "B", 40},  {"402-0000000-0000008", "A", 110},
        {"402-0000000-0000009", "A", 50},  {"402-0000000-0000010", "C", 999},
    };
    auto outliers = fee_outliers(charges);
    ASSERT_EQ(outliers.size(), 2u);
    EXPECT_EQ(outliers[0].order_id, "402-0000000-0000005");  // B: 100 over 40, excess 60
    EXPECT_EQ(outliers[0].sku, "B");
    EXPECT_EQ(outliers[0].fee_charged, 100.0);
    EXPECT_EQ(outliers[0].typical_fee, 40.0);
    EXPECT_EQ(outliers[0].excess, 60.0);
    EXPECT_EQ(outliers[1].order_id, "402-0000000-0000008");  // A: 110 over 50, excess 60
    EXPECT_EQ(sum_excess(outliers), 120.0);
    EXPECT_TRUE(std::signbit(sum_excess({})));
}

// Dates are compared by calendar day, so 09:00 on the payment's own day is not before it. Paid
// orders and cancelled or undated lines are skipped, and two lines of one order count once.
TEST(AmazonCoverage, OrdersBeforeThePaymentsStartCompareCalendarDates) {
    const DateTime first_payment = at(2026, 8, 3, 10);
    TextSet seen = {"402-0000000-0000009"};
    struct Case {
        const char* name;
        std::vector<OrderRow> rows;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"09:00 on the first payment's day", {line("402-0000000-0000001", at(2026, 8, 3, 9))}, 0},
        {"the day before", {line("402-0000000-0000001", at(2026, 8, 2, 23, 59, 59))}, 1},
        {"the day before, but paid", {line("402-0000000-0000009", at(2026, 8, 2))}, 0},
        {"two lines of one order count once",
         {line("402-0000000-0000001", at(2026, 8, 1)), line("402-0000000-0000001", at(2026, 8, 2))},
         1},
        {"cancelled", {line("402-0000000-0000001", at(2026, 8, 1), 1.0, true)}, 0},
        {"undated", {line("402-0000000-0000001", std::nullopt)}, 0},
        {"two orders",
         {line("402-0000000-0000001", at(2026, 7, 1)), line("402-0000000-0000002", at(2026, 8, 1))},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_orders_before_payments(c.rows, first_payment, seen), c.expected);
    }
}

// With nothing charged, the six fee lines are still present and the total is positive zero.
TEST(AmazonChargeLines, FeeLinesAlwaysSixAndBreakdownsStayOutOfTheTotal) {
    TransactionTotals zero;
    ChargeSummary fees = amazon_fee_summary(zero);
    ASSERT_EQ(fees.lines.size(), 6u);
    EXPECT_EQ(fees.total, 0.0);
    EXPECT_FALSE(std::signbit(fees.total));  // -0.0 + 0.0

    TransactionTotals p;
    p.selling_fees = 10;
    p.fba_fees = 20;
    p.other_transaction_fees = 30;
    p.other_fees = 40;
    p.weight_handling_fees = 1000;
    p.cancellation_charges = 2000;
    // The two of-which lines, at indexes 4 and 5, break down the adjustments and stay out of the
    // total: 10 + 20 + 30 + 40 = 100, although they hold 1000 and 2000.
    fees = amazon_fee_summary(p);
    const char* keys[] = {"selling_fees",           "fba_fees",
                          "other_transaction_fees", "other_adjustments",
                          "weight_handling_fees",   "cancellation_charges"};
    const char* labels[] = {"Selling fees (referral + closing)",
                            "FBA fees",
                            "Other transaction fees",
                            "Other adjustments",
                            "of which weight handling",
                            "of which cancellations"};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(fees.lines[i].key, keys[i]);
        EXPECT_EQ(fees.lines[i].label, labels[i]);
        EXPECT_EQ(fees.lines[i].of_which, i >= 4);
    }
    EXPECT_EQ(fees.total, 100.0);
}

// An account charge is listed only when its size is above 0.005 either way, so -0.004, 0.004 and
// 0.005 itself all drop out.
TEST(AmazonChargeLines, AccountChargesInKeyOrderOnlyWhenMaterial) {
    TransactionTotals tiny;
    for (std::string_view key : {kTaxWithheld, kSubscription, kStorageFees, kReimbursements,
                                 kOtherAccountCharges, kAdjustments}) {
        tiny.account_charges[key] = key == kStorageFees ? -0.004 : 0.004;
    }
    ChargeSummary none = amazon_other_charges(tiny);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(std::signbit(none.total));

    TransactionTotals all;
    all.account_charges = tiny.account_charges;
    double amount = 1.0;
    // Amounts 1 to 6 are assigned in the map's key order. Subscription's 5 is then overridden, so
    // the total is 1 + 2 + 3 + 4 + 6 = 16 and the listed keys keep the same order.
    for (auto& [key, value] : all.account_charges) value = amount++;
    all.account_charges[kSubscription] = 0.005;  // not above 0.005
    ChargeSummary lines = amazon_other_charges(all);
    std::vector<std::string> keys;
    for (const ResultLine& l : lines.lines) {
        keys.push_back(l.key);
        EXPECT_FALSE(l.of_which);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"adjustments", "other_account_charges",
                                              "reimbursements", "storage_fees", "tax_withheld"}));
    EXPECT_EQ(lines.lines[2].label, "Reimbursements received");
    EXPECT_EQ(lines.total, 1.0 + 2.0 + 3.0 + 4.0 + 6.0);
}

// An empty map gives a total of 0 and a return rate of 0, without a division by zero.
TEST(AmazonOrderClasses, CountsPerClassAndDerivedFigures) {
    TextMap<OrderStatusClass> none;
    OrderCounts empty = count_order_classes(none);
    EXPECT_EQ(empty.total, 0u);
    EXPECT_EQ(empty.return_rate, 0.0);

    TextMap<OrderStatusClass> classes = {
        {"1", OrderStatusClass::cancelled}, {"2", OrderStatusClass::rto},
        {"3", OrderStatusClass::returned},  {"4", OrderStatusClass::delivered},
        {"5", OrderStatusClass::inTransit}, {"6", OrderStatusClass::pending},
        {"7", OrderStatusClass::other},     {"8", OrderStatusClass::delivered},
    };
    // Of the eight orders, two are delivered and four count as successful. The return rate is 2 /
    // 8 × 100 = 25.
    OrderCounts counts = count_order_classes(classes);
    EXPECT_EQ(counts.total, 8u);
    EXPECT_EQ(counts.delivered, 2u);
    EXPECT_EQ(counts.successful, 4u);
    EXPECT_EQ(counts.return_rate, 2.0 / 8.0 * 100.0);
}

// The orders report's columns are listed before the transaction report's. Unrecognised charges are
// ordered by their size, ignoring sign: the 250 first, then the two of 100. Their total adds those
// sizes, 100 + 100 + 250 = 450.
TEST(AmazonFormatCheck, OrdersReportFirstAndChargesByAmount) {
    AmazonOrders orders;
    orders.missing_columns = {{"orders report", "asin", "SKUs are listed without their ASIN."}};
    orders.unknown_columns = {{"orders report", "zz"}};
    TransactionTotals payments;
    payments.missing_columns = {{"transaction report", "shipping credits",
                                 "Shipping credits are left out of revenue, understating it."}};
    payments.unknown_columns = {{"transaction report", "aa"}};
    payments.unrecognised_charges[{"Service Fee", "Lost Parcel"}] = {1, 100.0};
    payments.unrecognised_charges[{"Service Fee", "Inventory Placement Fee"}] = {2, -100.0};
    payments.unrecognised_charges[{"Adjustment", "Odd"}] = {1, -250.0};

    FormatCheck check = amazon_format_check(orders, payments);
    ASSERT_EQ(check.missing_columns.size(), 2u);
    EXPECT_EQ(check.missing_columns[0].column, "asin");
    EXPECT_EQ(check.missing_columns[1].column, "shipping credits");
    ASSERT_EQ(check.unknown_columns.size(), 2u);
    EXPECT_EQ(check.unknown_columns[0].column, "zz");
    ASSERT_EQ(check.unrecognised_charges.size(), 3u);
    EXPECT_EQ(check.unrecognised_charges[0].description, "Odd");
    // Equal amounts: the same order on every run.
    EXPECT_EQ(check.unrecognised_charges[1].description, "Inventory Placement Fee");
    EXPECT_EQ(check.unrecognised_charges[1].rows, 2u);
    EXPECT_EQ(check.unrecognised_total, 450.0);
    EXPECT_FALSE(check.clean);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// Orders placed before the transaction report starts, through both readers and the assembly.
TEST(AmazonCoverage, OrdersBeforeTheFirstPaymentMakeCoverageInsufficient) {
    // A minimal orders header. The late order on 31 August is common to every case, so only the
    // first line changes.
    const std::string header =
        "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\titem-price\n";
    const std::string late = "402-0000000-0000009\t2026-08-31T09:00:00+00:00\tShipped\tA\t1\t10\n";
    // The Service Fee on 1 August at 10:00 and the Transfer on 25 September are the report's first
    // and last rows. The expected 25 trailing days matches the span from the late order's 31
    // August to that transfer.
    const std::string tx_header =
        "\"date/time\",\"type\",\"order id\",\"sku\",\"description\",\"product sales\","
        "\"selling fees\",\"total\"\n"
        "\"1 Aug 2026 10:00:00 AM UTC\",\"Service Fee\",\"\",\"\",\"Subscription\",\"\",\"\","
        "\"-10\"\n"
        "\"25 Sept 2026 10:00:00 AM UTC\",\"Transfer\",\"\",\"\",\"\",\"\",\"\",\"-5\"\n";
    const std::string paid =
        "\"5 Aug 2026 10:00:00 AM UTC\",\"Order\",\"402-0000000-0000001\",\"A\",\"x\",\"10\","
        "\"-1\",\"9\"\n";
    struct Case {
        const char* name;
        std::string first_line;
        bool first_paid;
        std::optional<std::int64_t> gap;
        std::uint64_t before;
        bool sufficient;
    };
    // A line on 31 July leaves a one-day gap before the first payment. It counts as before the
    // payments only when it is neither paid nor cancelled. 02:00 at +05:30 is 20:30 UTC on 31
    // July.
    const Case cases[] = {
        {"09:00 on the first payment's day",
         "402-0000000-0000001\t2026-08-01T09:00:00+00:00\tShipped\tA\t1\t10\n", false, std::nullopt,
         0, true},
        {"the day before, unpaid",
         "402-0000000-0000001\t2026-07-31T23:00:00+00:00\tShipped\tA\t1\t10\n", false, 1, 1, false},
        {"the day before, paid",
         "402-0000000-0000001\t2026-07-31T23:00:00+00:00\tShipped\tA\t1\t10\n", true, 1, 0, true},
        {"the day before, cancelled",
         "402-0000000-0000001\t2026-07-31T23:00:00+00:00\tCancelled\tA\t1\t10\n", false, 1, 0,
         true},
        {"02:00 on 1 August in India is 31 July in UTC",
         "402-0000000-0000001\t2026-08-01T02:00:00+05:30\tShipped\tA\t1\t10\n", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto orders = read_amazon_orders_text(header + c.first_line + late);
        ASSERT_TRUE(orders.ok()) << orders.error();
        TransactionScope scope;
        scope.orders_month = "2026-08";
        // The scope points into orders, so the orders value is moved into the assembly only after
        // the transaction report has been read.
        scope.counted_order_ids = &orders.value().counted_order_ids;
        auto payments =
            read_amazon_transactions_text(tx_header + (c.first_paid ? paid : ""), scope);
        ASSERT_TRUE(payments.ok()) << payments.error();
        MarketplaceReport r =
            assemble_amazon_report(std::move(orders).value(), std::move(payments).value());
        EXPECT_EQ(r.coverage.leading_gap_days, c.gap);
        EXPECT_EQ(r.coverage.orders_before_payments_start, c.before);
        EXPECT_EQ(r.coverage.trailing_days, 25);
        EXPECT_EQ(r.coverage.sufficient, c.sufficient);
        // Bought before the first payment: never unsettled, whatever the count says.
        for (const UnsettledOrder& u : r.leakage.unsettled_orders) {
            EXPECT_NE(u.order_id, "402-0000000-0000001");
        }
    }
}

}  // namespace
}  // namespace zt
