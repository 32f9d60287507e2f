/*
 * Checks the in-place sort helpers from common/ordering.hpp against hand-written expectations and
 * against std::stable_sort. Each test builds rows with only the key fields set and calls one
 * sort_* function. It then reads one text column back through texts(), so a single EXPECT_EQ shows
 * the whole resulting order. Text keys compare as raw bytes. Most numeric sorts run high to low,
 * with equal keys either kept in input order or broken by a text key, and NaN keys placed after
 * every number. The random tests use fixed seeds, so every run checks the same inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/ordering.hpp"

namespace {

// Quiet NaN used as a sort key; every ordered comparison with it is false, which is what the NaN
// tests probe.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Collects one text member of every element, in vector order, through a pointer to member. Going
// through std::string_view lets the member be any type that converts to a view, and the copy into
// std::string keeps the result valid after the vector changes.
template <class T, class Field>
std::vector<std::string> texts(const std::vector<T>& items, Field field) {
    std::vector<std::string> out;
    for (const T& item : items) out.emplace_back(std::string_view(item.*field));
    return out;
}

// Builds an order with just the id and the price key set; every other field keeps its default.
zt::UnsettledOrder unsettled(std::string id, double price) {
    zt::UnsettledOrder order;
    order.order_id = std::move(id);
    order.item_price = price;
    return order;
}

// Same for a multi-SKU order, keyed by settlement.
zt::MultiSkuOrder multi(std::string id, double settlement) {
    zt::MultiSkuOrder order;
    order.order_id = std::move(id);
    order.settlement = settlement;
    return order;
}

TEST(OrderingText, BytesCompareUnsignedAndPrefixFirst) {
    std::vector<zt::SkuRow> rows(6);
    // Byte order, not case-folded or locale order. 'S' (0x53) precedes 's' (0x73), and "SKU"
    // precedes "SKU-10" because a prefix sorts first. "SKU-10" precedes "SKU-9" because '1' < '9'
    // at the first differing byte. The entry whose leading byte is above 0x7F lands after "zeta",
    // which needs the bytes compared as unsigned.
    const char* skus[] = {"SKU-9", "sku-1", "SKU-10", "SKU", "\xC3\xA9t\xC3\xA9", "zeta"};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].sku = skus[i];
    zt::sort_sku_rows_by_sku(rows);
    EXPECT_EQ(
        texts(rows, &zt::SkuRow::sku),
        (std::vector<std::string>{"SKU", "SKU-10", "SKU-9", "sku-1", "zeta", "\xC3\xA9t\xC3\xA9"}));
}

TEST(OrderingText, OtherTextOrders) {
    std::vector<zt::MultiSkuLine> lines(3);
    lines[0].sku = "b";
    lines[1].sku = "B";
    lines[2].sku = "a";
    // Uppercase 'B' (0x42) sorts before lowercase 'a' (0x61).
    zt::sort_multi_sku_lines_by_sku(lines);
    EXPECT_EQ(texts(lines, &zt::MultiSkuLine::sku), (std::vector<std::string>{"B", "a", "b"}));

    std::vector<zt::UnsettledOrder> orders = {unsettled("403-2", 1), unsettled("403-10", 9),
                                              unsettled("402-9", 5)};
    // Order ids compare as text, so "403-10" precedes "403-2": at the fifth byte '1' < '2',
    // whatever the numbers would say.
    zt::sort_unsettled_orders_by_order_id(orders);
    EXPECT_EQ(texts(orders, &zt::UnsettledOrder::order_id),
              (std::vector<std::string>{"402-9", "403-10", "403-2"}));

    // Same text rule for multi-SKU ids: "OD1" is a prefix of "OD10" so it goes first, and "OD10"
    // precedes "OD2".
    std::vector<zt::MultiSkuOrder> flipkart = {multi("OD2", 1), multi("OD10", 2), multi("OD1", 3)};
    zt::sort_multi_sku_orders_by_order_id(flipkart);
    EXPECT_EQ(texts(flipkart, &zt::MultiSkuOrder::order_id),
              (std::vector<std::string>{"OD1", "OD10", "OD2"}));

    std::vector<zt::UnknownColumn> columns = {
        {"orders report", "zz"}, {"orders report", "Zz"}, {"orders report", "a b"}};
    // Columns are built as {report, column}, and all three share one report name, so only the
    // column text decides: 'Z' (0x5A) < 'a' (0x61) < 'z'.
    zt::sort_unknown_columns_by_column(columns);
    EXPECT_EQ(texts(columns, &zt::UnknownColumn::column),
              (std::vector<std::string>{"Zz", "a b", "zz"}));

    std::vector<std::string> keys = {"tax_withheld", "storage_fees",          "subscription",
                                     "adjustments",  "other_account_charges", "reimbursements"};
    // Charge category keys are plain std::string and come back in byte order, which for these
    // lowercase keys is alphabetical.
    zt::sort_charge_category_keys(keys);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"adjustments", "other_account_charges", "reimbursements",
                                        "storage_fees", "subscription", "tax_withheld"}));
}

TEST(OrderingStates, MoreOrdersFirstThenName) {
    std::vector<zt::StateRow> rows(4);
    rows[0].state = "Kerala";
    rows[0].orders_total = 3;
    rows[1].state = "Assam";
    rows[1].orders_total = 3;
    rows[2].state = "Zeta";
    rows[2].orders_total = 10;
    rows[3].state = "Unknown";
    rows[3].orders_total = -1;
    // Totals run high to low, and equal totals go by state name. Zeta (10) comes first, then Assam
    // and Kerala (both 3) in name order though Kerala came first. Unknown comes last, because its
    // -1 is kept as a signed value below every real count.
    zt::sort_state_rows_by_orders_desc(rows);
    EXPECT_EQ(texts(rows, &zt::StateRow::state),
              (std::vector<std::string>{"Zeta", "Assam", "Kerala", "Unknown"}));
}

TEST(OrderingNumbers, TiesAndSignedZero) {
    std::vector<zt::MultiSkuOrder> orders = {multi("c", 5), multi("b", 7), multi("a", 5),
                                             multi("d", -0.0), multi("0", 0.0)};
    // Expected order is b, a, c, 0, d. 7 leads. a and c tie at 5, and a goes first although c came
    // first in the input, so ties are broken by order id. 0.0 and -0.0 compare equal and also fall
    // back to the id, putting "0" before "d".
    zt::sort_multi_sku_orders_by_settlement_desc(orders);
    EXPECT_EQ(texts(orders, &zt::MultiSkuOrder::order_id),
              (std::vector<std::string>{"b", "a", "c", "0", "d"}));

    std::vector<zt::UnrecognisedCharge> charges(3);
    charges[0] = {"Order", "first", 1, -100.0};
    charges[1] = {"Order", "second", 1, 100.0};
    charges[2] = {"Order", "big", 1, -250.0};
    // Amounts -100, 100 and -250 come out as -250, -100, 100, so this order does not run from the
    // highest signed value down.
    zt::sort_unrecognised_charges_by_amount_desc(charges);
    EXPECT_EQ(texts(charges, &zt::UnrecognisedCharge::description),
              (std::vector<std::string>{"big", "first", "second"}));

    std::vector<zt::UnsettledOrder> unsettled_orders = {unsettled("x", 100), unsettled("y", 250),
                                                        unsettled("z", 100), unsettled("w", 0.0),
                                                        unsettled("v", -0.0)};
    // Equal prices keep input order instead of going by id. x stays before z at 100. w (0.0) stays
    // before v (-0.0) even though "v" < "w", because the two zeros compare equal.
    zt::sort_unsettled_orders_by_price_desc(unsettled_orders);
    EXPECT_EQ(texts(unsettled_orders, &zt::UnsettledOrder::order_id),
              (std::vector<std::string>{"y", "x", "z", "w", "v"}));

    std::vector<zt::FeeOutlier> outliers(3);
    outliers[0] = {"o1", "s", 50, 20, 30};
    outliers[1] = {"o2", "s", 90, 20, 70};
    outliers[2] = {"o3", "s", 50, 20, 30};
    // The last value of each outlier is its excess; o2 at 70 leads, and o1 and o3, tied at 30,
    // keep input order.
    zt::sort_fee_outliers_by_excess_desc(outliers);
    EXPECT_EQ(texts(outliers, &zt::FeeOutlier::order_id),
              (std::vector<std::string>{"o2", "o1", "o3"}));

    std::vector<double> fees = {30, 10, 40, 20};
    zt::sort_fees_ascending(fees);
    EXPECT_EQ(fees, (std::vector<double>{10, 20, 30, 40}));
    // With four values, index size / 2 is the upper of the two middle ones, 30.
    EXPECT_EQ(fees[fees.size() / 2], 30);
}

// Beyond the insertion-sort size the merge must keep equal keys in input order too: compare
// with std::stable_sort over a valid order, for every length around the run boundaries.
TEST(OrderingStability, MatchesStableSortAtEveryLength) {
    // A fixed seed keeps the inputs the same on every run; prices drawn from 0..4 give many ties
    // at every length.
    std::mt19937 random(42);
    for (std::size_t n = 0; n <= 130; ++n) {
        SCOPED_TRACE(n);
        std::vector<zt::UnsettledOrder> orders;
        for (std::size_t i = 0; i < n; ++i) {
            // Ids are the input positions, so any reordering of equal prices shows up as a
            // different id sequence.
            orders.push_back(unsettled(std::to_string(i), static_cast<double>(random() % 5)));
        }
        auto expected = orders;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.item_price > b.item_price; });
        zt::sort_unsettled_orders_by_price_desc(orders);
        ASSERT_EQ(texts(orders, &zt::UnsettledOrder::order_id),
                  texts(expected, &zt::UnsettledOrder::order_id));
    }
    // Builds 5000 rows with totals in 0..6 and only 11 state names, so most rows share both keys.
    // Because only the state column is compared, this checks the key sequence, not where fully
    // equal rows end up.
    std::vector<zt::StateRow> big(5000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i].orders_total = static_cast<std::int64_t>(random() % 7);
        big[i].state = "S" + std::to_string(random() % 11);
    }
    auto expected = big;
    // Reference order: total high to low, then state name in std::string byte order.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.orders_total != b.orders_total ? a.orders_total > b.orders_total
                                                : a.state < b.state;
    });
    zt::sort_state_rows_by_orders_desc(big);
    ASSERT_EQ(texts(big, &zt::StateRow::state), texts(expected, &zt::StateRow::state));
}

// A NaN key would make "equal to everything" an inconsistent order; NaN keys go after every
// number instead, so the numbers stay sorted, nothing is lost, and NaNs keep their tie order.
TEST(OrderingNaN, NaNKeysGoLastAndEveryEntryIsKept) {
    // Fixed seed again, over several lengths from 2 to 257.
    std::mt19937 random(3);
    for (std::size_t n : {2u, 3u, 19u, 20u, 21u, 41u, 64u, 257u}) {
        SCOPED_TRACE(n);
        std::vector<zt::UnsettledOrder> orders;
        for (std::size_t i = 0; i < n; ++i) {
            // About one price in three is NaN; the rest are whole numbers from 0 to 8.
            const double price = random() % 3 == 0 ? kNaN : static_cast<double>(random() % 9);
            orders.push_back(unsettled(std::to_string(i), price));
        }
        // The first entry is always NaN, so every length has a NaN that must move from the front
        // to the tail.
        orders[0].item_price = kNaN;
        auto expected = orders;
        // Reference comparator: a NaN is never less than anything, and every number is less than a
        // NaN. NaNs therefore form one tied group at the end that stable_sort keeps in input
        // order.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            if (std::isnan(a.item_price)) return false;
            if (std::isnan(b.item_price)) return true;
            return a.item_price > b.item_price;
        });
        zt::sort_unsettled_orders_by_price_desc(orders);
        ASSERT_EQ(texts(orders, &zt::UnsettledOrder::order_id),
                  texts(expected, &zt::UnsettledOrder::order_id));
    }

    // A multi-SKU pair where one settlement is NaN ties, and so goes by order id either way.
    for (bool nan_first : {true, false}) {
        std::vector<zt::MultiSkuOrder> pair = {multi("b", nan_first ? kNaN : 5.0),
                                               multi("a", nan_first ? 5.0 : kNaN)};
        zt::sort_multi_sku_orders_by_settlement_desc(pair);
        EXPECT_EQ(texts(pair, &zt::MultiSkuOrder::order_id), (std::vector<std::string>{"a", "b"}));
    }
    // Longer lists with NaN settlements: whatever the order, every entry is kept.
    std::vector<zt::MultiSkuOrder> many;
    for (int i = 0; i < 67; ++i) {
        // Every fifth settlement is NaN and the rest lie in 0..6.
        many.push_back(multi(std::to_string(1000 + i), i % 5 == 0 ? kNaN : double(i % 7)));
    }
    zt::sort_multi_sku_orders_by_settlement_desc(many);
    std::vector<std::string> kept = texts(many, &zt::MultiSkuOrder::order_id);
    // Ids 1000..1066 all have four digits, so sorting them as strings gives numeric order and each
    // must appear exactly once.
    std::sort(kept.begin(), kept.end());
    for (int i = 0; i < 67; ++i) EXPECT_EQ(kept[i], std::to_string(1000 + i));

    std::vector<zt::UnrecognisedCharge> charges(3);
    // Negating a NaN still gives a NaN, which goes last; -infinity ranks ahead of -5 here.
    charges[0] = {"t", "nan", 1, -kNaN};
    charges[1] = {"t", "small", 1, -5.0};
    charges[2] = {"t", "inf", 1, -std::numeric_limits<double>::infinity()};
    zt::sort_unrecognised_charges_by_amount_desc(charges);
    EXPECT_EQ(texts(charges, &zt::UnrecognisedCharge::description),
              (std::vector<std::string>{"inf", "small", "nan"}));

    std::vector<double> fees = {kNaN, 3.0, kNaN, 1.0, -std::numeric_limits<double>::infinity()};
    zt::sort_fees_ascending(fees);
    ASSERT_EQ(fees.size(), 5u);
    EXPECT_EQ(fees[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(fees[1], 1.0);
    EXPECT_EQ(fees[2], 3.0);
    // A NaN never equals itself, so the tail can only be checked with std::isnan: two NaNs in, two
    // NaNs out.
    EXPECT_TRUE(std::isnan(fees[3]) && std::isnan(fees[4]));

    std::vector<zt::FeeOutlier> outliers(25);
    for (std::size_t i = 0; i < outliers.size(); ++i) {
        outliers[i].order_id = std::to_string(100 + i);
        // Every fourth excess is NaN, including the first; the others are 0, 1 or 2.
        outliers[i].excess = i % 4 == 0 ? kNaN : static_cast<double>(i % 3);
    }
    zt::sort_fee_outliers_by_excess_desc(outliers);
    std::vector<std::string> ids = texts(outliers, &zt::FeeOutlier::order_id);
    // Ids 100..124 share a digit count, so string order is numeric order and the loop checks that
    // each appears once.
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], std::to_string(100 + i));
    for (std::size_t i = 1; i < outliers.size(); ++i) {
        // No entry may rank ahead of the one before it under zt::f64_less_descending; this checks
        // the order without fixing the exact position of each NaN.
        EXPECT_FALSE(zt::f64_less_descending(outliers[i].excess, outliers[i - 1].excess)) << i;
    }
}

}  // namespace
