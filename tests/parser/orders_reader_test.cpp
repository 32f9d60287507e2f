// The "All Orders" report reader and the order status classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/date_time.hpp"
#include "common/parse.hpp"
#include "parser/orders_report.hpp"
#include "parser/preview.hpp"
#include "parser/report_refusals.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;
using testing::ScratchDir;

// The fixture path is resolved once, when the test binary starts.
const std::string kFixtureOrders = fixture_path("month_with_edge_rows/orders.txt");

// The reader's result in plain, comparable form (sets and maps sorted).
struct Snapshot {
    // Each row is flattened into one pipe-joined text, so a mismatch shows the whole record.
    std::vector<std::string> rows;
    std::map<std::string, std::pair<std::int64_t, double>> sku_sales;
    std::set<std::string> counted;
    std::map<std::string, std::uint64_t> months;
    std::map<std::string, std::string> first_status;
    std::string first_at, last_at;
    std::vector<std::string> missing, unknown;
    bool operator==(const Snapshot&) const = default;
};

// An absent date prints "none", and a present one prints the date, a "+" and the seconds into the
// day, so 16200 is 04:30:00.
std::string date_text(const std::optional<DateTime>& at) {
    if (!at) return "none";
    return format_date(*at) + "+" + std::to_string(at->time.count());
}

// Copies pool-backed views into owned strings and hash containers into sorted ones, so two reads
// compare equal whatever their hash order.
Snapshot snapshot(const AmazonOrders& orders) {
    Snapshot s;
    for (const OrderRow& r : orders.order_rows) {
        // std::to_string prints prices with six decimals, which is why 998 appears as
        // "998.000000".
        s.rows.push_back(std::string(r.order_id) + "|" + std::string(r.sku) + "|" +
                         std::string(r.status) + "|" + std::string(r.state) + "|" +
                         std::string(r.product_name) + "|" + std::string(r.asin) + "|" +
                         std::to_string(r.item_price) + "|" + std::to_string(r.quantity) + "|" +
                         date_text(r.purchased_at) + "|" + (r.cancelled ? "cancelled" : "kept"));
    }
    for (const auto& [sku, sales] : orders.sku_sales) {
        s.sku_sales[std::string(sku)] = {sales.units_sold, sales.gross_item_sales};
    }
    for (std::string_view id : orders.counted_order_ids) s.counted.insert(std::string(id));
    s.months.insert(orders.month_counts.begin(), orders.month_counts.end());
    for (const auto& [id, status] : orders.first_status) {
        s.first_status[std::string(id)] = std::string(status);
    }
    s.first_at = date_text(orders.first_order_at);
    s.last_at = date_text(orders.last_order_at);
    for (const FormatIssue& i : orders.missing_columns) s.missing.push_back(i.column);
    for (const UnknownColumn& u : orders.unknown_columns) s.unknown.push_back(u.column);
    return s;
}

// Reads the fixture month and checks every row, sum, count and column report against the values
// written out below.
TEST(OrdersReaderFixture, ReadsEveryEdgeRowOfTheMonth) {
    auto read = read_amazon_orders(kFixtureOrders);
    ASSERT_TRUE(read.ok()) << read.error();
    const Snapshot s = snapshot(*read);

    const std::vector<std::string> rows = {
        "407-1111111-0000001|MUG-1|Shipped|KARNATAKA|Steel Mug|B0MUG1|998.000000|2|2026-07-01+"
        "16200|kept",
        "407-1111111-0000002|MUG-1|Cancelled|TAMIL NADU|Steel Mug|B0MUG1|499.000000|1|2026-07-02+"
        "19800|cancelled",
        "407-1111111-0000003|MUG-1|Shipped|DELHI|Steel Mug|B0MUG1|499.000000|1|2026-07-03+23400|"
        "kept",
        "407-1111111-0000003|CUP-2|Cancelled|DELHI|Tea Cup|B0CUP2|299.000000|1|2026-07-03+23400|"
        "cancelled",
        "407-1111111-0000006|CUP-2|Shipped|Unknown|Tea Cup|B0CUP2|299.000000|0|2026-07-06+12600|"
        "kept",
        "407-1111111-0000007|MUG-1|Pending|TELANGANA|Steel Mug|B0MUG1|1497.000000|3|2026-07-31+"
        "73800|kept",
        "407-1111111-0000008|MUG-1|Shipped|KERALA|Steel Mug|B0MUG1|499.000000|1|2026-06-30+16200|"
        "kept",
        "407-1111111-0000009|MUG-1|Shipped|KERALA|Mug, \"large\"\tboxed|B0MUG1|499.000000|1|none|"
        "kept",
        "407-1111111-0000010|MUG-1|CANCELLATION REQUESTED|KERALA|Steel Mug|B0MUG1|499.000000|1|"
        "2026-07-09+16200|cancelled",
    };
    EXPECT_EQ(s.rows, rows);

    // Sums in file order, as the reader adds them.
    double mug = 0.0;
    // The sums repeat the reader's order of addition because floating-point sums can differ by
    // order and are compared exactly. MUG-1's units, 2+1+3+1+1 = 8, leave out the cancelled orders
    // 2 and 10.
    for (double v :
         {998.00 - 152.24, 499.00 - 76.12, 1497.00 - 228.36, 499.00 - 76.12, 499.00 - 76.12}) {
        mug = v + mug;
    }
    double cup = 0.0;
    for (double v : {598.00 - 91.22, 299.00 - 45.61}) cup = v + cup;
    const std::map<std::string, std::pair<std::int64_t, double>> sku_sales = {{"MUG-1", {8, mug}},
                                                                              {"CUP-2", {2, cup}}};
    EXPECT_EQ(s.sku_sales, sku_sales);

    // The counted ids leave out orders 2 and 10, whose first status is a cancel spelling, and
    // order 4, which has a first status but no row.
    const std::set<std::string> counted = {"407-1111111-0000001", "407-1111111-0000003",
                                           "407-1111111-0000006", "407-1111111-0000007",
                                           "407-1111111-0000008", "407-1111111-0000009"};
    EXPECT_EQ(s.counted, counted);
    EXPECT_EQ(s.months, (std::map<std::string, std::uint64_t>{{"2026-06", 1}, {"2026-07", 9}}));
    // July's 9 orders outweigh June's 1, so July is the dominant month.
    EXPECT_EQ(dominant_key(read->month_counts), "2026-07");

    const std::map<std::string, std::string> first_status = {
        {"407-1111111-0000001", "Shipped"},
        {"407-1111111-0000002", "Cancelled"},
        {"407-1111111-0000003", "Shipped"},
        {"407-1111111-0000004", "Shipped - Delivered to Buyer"},
        {"407-1111111-0000006", "Shipped"},
        {"407-1111111-0000007", "Pending"},
        {"407-1111111-0000008", "Shipped"},
        {"407-1111111-0000009", "Shipped"},
        {"407-1111111-0000010", "CANCELLATION REQUESTED"},
    };
    EXPECT_EQ(s.first_status, first_status);
    // The earliest date falls in June even though the month is July, and order 9, which has no
    // date, is ignored for both ends.
    EXPECT_EQ(s.first_at, "2026-06-30+16200");
    EXPECT_EQ(s.last_at, "2026-07-31+73800");
    EXPECT_TRUE(s.missing.empty());
    EXPECT_EQ(s.unknown, std::vector<std::string>{"extra-note"});
}

// Every buffer size, down to one byte, must give the same records, so records and fields split
// across reads are rejoined. The preview must also agree with the whole-file preview.
TEST(OrdersReaderFixture, SameRecordsAtEveryReadSize) {
    const std::string bytes = testing::read_bytes(kFixtureOrders);
    auto whole = read_amazon_orders(kFixtureOrders, bytes.size());
    ASSERT_TRUE(whole.ok()) << whole.error();
    const Snapshot expected = snapshot(*whole);
    auto from_text = read_amazon_orders_text(bytes);
    ASSERT_TRUE(from_text.ok());
    EXPECT_TRUE(snapshot(*from_text) == expected);
    auto preview_whole = preview_orders_file(kFixtureOrders, bytes.size());
    ASSERT_TRUE(preview_whole.ok()) << preview_whole.error();
    // The preview reports 11 rows for this file, while the reader yields 9 order rows.
    EXPECT_EQ(preview_whole->rows, 11u);
    EXPECT_EQ(preview_whole->month, "2026-07");

    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{17},
                             std::size_t{100}, std::size_t{4096}, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        auto read = read_amazon_orders(kFixtureOrders, size);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_TRUE(snapshot(*read) == expected);
        auto preview = preview_orders_file(kFixtureOrders, size);
        ASSERT_TRUE(preview.ok()) << preview.error();
        EXPECT_EQ(preview->rows, preview_whole->rows);
        EXPECT_EQ(preview->first_date, preview_whole->first_date);
        EXPECT_EQ(preview->last_date, preview_whole->last_date);
        EXPECT_EQ(preview->month, preview_whole->month);
        EXPECT_EQ(preview->busiest_month, preview_whole->busiest_month);
    }
}

// Records go to rows, counted ids, SKU sales and first statuses independently. With price 10 and
// tax 1, the SKU's sales read 9.0, which is the price less tax.
TEST(OrdersReaderRecords, EdgeRecordsLandWhereTheyBelong) {
    const std::string header =
        "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\titem-price\titem-tax\n";
    struct Case {
        std::string name;
        std::string records;
        std::size_t rows;
        std::set<std::string> counted;
        std::map<std::string, std::pair<std::int64_t, double>> sku_sales;
        std::map<std::string, std::string> first_status;
    };
    // In "first Shipped then Cancelled", both lines become rows but only the first, Shipped, line
    // adds sales (1 unit, 10). In the signed case, +2, -1 and " 3 " sum to 4, while "3.0", an
    // empty field, "2 units" and an overflowing number each read as 0.
    const std::vector<Case> cases = {
        {"header only", "", 0, {}, {}, {}},
        {"empty sku counts only in months and first status",
         "A\t2026-07-01\tShipped\t\t1\t10\t1\n",
         0,
         {},
         {},
         {{"A", "Shipped"}}},
        {"empty order id adds to the SKU only",
         "\t2026-07-01\tShipped\tS\t2\t10\t1\n",
         0,
         {},
         {{"S", {2, 9.0}}},
         {}},
        {"first Shipped then Cancelled",
         "A\t\tShipped\tS\t1\t10\t0\nA\t\tCancelled\tS\t5\t50\t0\n",
         2,
         {"A"},
         {{"S", {1, 10.0}}},
         {{"A", "Shipped"}}},
        {"every spelling of cancel",
         "A\t\tCANCELLED\tS\t1\t1\t0\nB\t\tCanceled\tS\t1\t1\t0\nC\t\tCancellation "
         "requested\tS\t1\t1\t0\n",
         3,
         {},
         {},
         {{"A", "CANCELLED"}, {"B", "Canceled"}, {"C", "Cancellation requested"}}},
        {"signed quantities and unreadable ones",
         "A\t\tShipped\tS\t+2\t0\t0\nB\t\tShipped\tS\t-1\t0\t0\nC\t\tShipped\tS\t 3 \t0\t0\n"
         "D\t\tShipped\tS\t3.0\t0\t0\nE\t\tShipped\tS\t\t0\t0\nF\t\tShipped\tS\t2 units\t0\t0\n"
         "G\t\tShipped\tS\t99999999999999999999\t0\t0\n",
         7,
         {"A", "B", "C", "D", "E", "F", "G"},
         {{"S", {4, 0.0}}},
         {{"A", "Shipped"},
          {"B", "Shipped"},
          {"C", "Shipped"},
          {"D", "Shipped"},
          {"E", "Shipped"},
          {"F", "Shipped"},
          {"G", "Shipped"}}},
        {"short record reads empty fields", "A\t2026-07-01\n", 0, {}, {}, {{"A", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_amazon_orders_text(header + c.records);
        ASSERT_TRUE(read.ok()) << read.error();
        const Snapshot s = snapshot(*read);
        EXPECT_EQ(s.rows.size(), c.rows);
        EXPECT_EQ(s.counted, c.counted);
        EXPECT_EQ(s.sku_sales, c.sku_sales);
        EXPECT_EQ(s.first_status, c.first_status);
    }
}

// 02:00 at +05:30 on 1 August is 20:30 UTC on 31 July, so the order counts in July.
TEST(OrdersReaderRecords, OffsetDateCountsInThePreviousMonthAndHeaderOnlyIsEmpty) {
    auto read = read_amazon_orders_text(
        "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\n"
        "A\t2026-08-01T02:00:00+05:30\tShipped\tS\t1\n");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(snapshot(*read).months, (std::map<std::string, std::uint64_t>{{"2026-07", 1}}));

    // A header with no trailing newline and no records gives empty results and no dates.
    auto empty =
        read_amazon_orders_text("amazon-order-id\tpurchase-date\torder-status\tsku\tquantity");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->order_rows.empty());
    EXPECT_TRUE(empty->month_counts.empty());
    EXPECT_FALSE(empty->first_order_at.has_value());
    EXPECT_FALSE(empty->last_order_at.has_value());
}

// Header names match regardless of case, quotes and surrounding spaces. The first of two "sku"
// columns wins, and the empty trailing header is not reported. Missing optional columns are
// reported in a fixed order with their consequences, and the missing ship-state column makes the
// state "Unknown".
TEST(OrdersReaderColumns, HeaderNamesMatchAfterNormalisingAndOptionalOnesAreReported) {
    auto read = read_amazon_orders_text(
        "Amazon-Order-Id\tPURCHASE-DATE\torder-status\t\"SKU\"\t quantity \tsku\tcolour\t\n"
        "A\t2026-07-01\tShipped\tFIRST\t1\tSECOND\tred\n");
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->order_rows.size(), 1u);
    EXPECT_EQ(read->order_rows[0].sku, "FIRST");
    EXPECT_EQ(read->order_rows[0].asin, "");
    EXPECT_EQ(read->order_rows[0].state, "Unknown");
    std::vector<std::string> missing;
    for (const FormatIssue& i : read->missing_columns) {
        EXPECT_EQ(i.report, "orders report");
        missing.push_back(i.column + ": " + i.consequence);
    }
    EXPECT_EQ(missing,
              (std::vector<std::string>{
                  "item-price: Order values read as zero: per-SKU sales and the unsettled-order "
                  "total are understated.",
                  "item-tax: GST is not stripped out of order values, overstating per-SKU sales.",
                  "ship-state: The state-by-state return breakdown is empty.",
                  "product-name: SKUs are listed without product names.",
                  "asin: SKUs are listed without their ASIN."}));
    ASSERT_EQ(read->unknown_columns.size(), 1u);
    EXPECT_EQ(read->unknown_columns[0].column, "colour");
}

TEST(OrdersReaderFailures, AnswerTheReaderOrTheColumnText) {
    ScratchDir dir;
    struct Case {
        std::string name;
        std::string path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing file", dir.path("absent.txt"), "No such file or directory"},
        {"no quantity column",
         dir.write("a.txt", "amazon-order-id\tpurchase-date\torder-status\tsku\nA\t\t\tS\n"),
         "This does not look like an Amazon orders report \xE2\x80\x94 it is missing the quantity "
         "column. Check you picked the right file."},
        {"empty file", dir.write("b.txt", ""),
         "This does not look like an Amazon orders report \xE2\x80\x94 it is missing the "
         "amazon-order-id, purchase-date, order-status, sku, quantity columns. Check you picked "
         "the right file."},
        {"invalid UTF-8 in a record fails the whole read",
         dir.write("c.txt",
                   "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\nA\t\tok\tS\t1\n"
                   "B\t\tbad\xC0\xAF\tS\t1\n"),
         not_utf8_text("orders report", 3)},
        {"invalid UTF-8 in the header", dir.write("d.txt", "amazon-order-id\xFF\tsku\n"),
         not_utf8_text("orders report", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_amazon_orders(c.path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

// Only an optional sign followed by ASCII digits within the int64 range is read. Leading zeros are
// allowed, and anything else, including overflow by one, gives 0.
TEST(OrdersReaderNumbers, WholeNumbersAreSignAndDigitsWithinRange) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"2", 2},
        {"+2", 2},
        {"-1", -1},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"3.0", 0},
        {"", 0},
        {"+", 0},
        {"+-1", 0},
        {"1e3", 0},
        {"\xEF\xBC\x91", 0},  // a full-width digit
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_whole_number(text), value);
    }
}

TEST(OrdersReaderRows, CompactFieldsKeepWhatTheReadersGiveAndRefuseTheRest) {
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    const std::chrono::year_month_day day{std::chrono::year{2026}, std::chrono::month{8},
                                          std::chrono::day{31}};
    // Each value must round-trip through the row's compact date field, including a leap second and
    // a date parsed with an offset.
    const std::optional<DateTime> kept[] = {
        std::nullopt,
        DateTime{day, seconds{0}, nanoseconds{0}},
        DateTime{day, seconds{86399}, nanoseconds{1'500'000'000}},  // 23:59:60.5
        parse_report_date("2026-08-01T00:15:30.123456789+05:30"),
    };
    for (const auto& at : kept) {
        SCOPED_TRACE(date_text(at));
        OrderRow row;
        row.purchased_at = at;
        EXPECT_EQ(std::optional<DateTime>(row.purchased_at), at);
    }
    // A negative time of day cannot be stored and throws instead.
    EXPECT_THROW(RowDate(DateTime{day, seconds{-1}, nanoseconds{0}}), std::out_of_range);

    const std::string text = "402-1234567-7654321";
    const RowText view(text);
    // The view points at the caller's bytes rather than at a copy.
    EXPECT_EQ(view.data(), text.data());
    EXPECT_EQ(std::string_view(view), text);
    // Never read: the size alone is refused.
    EXPECT_THROW(RowText(std::string_view(text.data(), std::size_t{1} << 32)), std::length_error);
}

// A refunded id becomes returned unless its first status is a cancel spelling, as order 2's is.
// The refund of "not-in-report" adds no entry, since only first-status ids are classified.
TEST(OrdersReaderClasses, EveryFirstStatusIdIsClassifiedWithTheRefundFlag) {
    auto read = read_amazon_orders(kFixtureOrders);
    ASSERT_TRUE(read.ok());
    const TextSet refunded = {"407-1111111-0000001", "407-1111111-0000002", "not-in-report"};
    const auto classes = classify_order_statuses(read->first_status, refunded);
    std::map<std::string, OrderStatusClass> sorted;
    for (const auto& [id, c] : classes) sorted[std::string(id)] = c;
    const std::map<std::string, OrderStatusClass> expected = {
        {"407-1111111-0000001", OrderStatusClass::returned},
        {"407-1111111-0000002", OrderStatusClass::cancelled},
        {"407-1111111-0000003", OrderStatusClass::inTransit},
        {"407-1111111-0000004", OrderStatusClass::delivered},
        {"407-1111111-0000006", OrderStatusClass::inTransit},
        {"407-1111111-0000007", OrderStatusClass::pending},
        {"407-1111111-0000008", OrderStatusClass::inTransit},
        {"407-1111111-0000009", OrderStatusClass::inTransit},
        {"407-1111111-0000010", OrderStatusClass::cancelled},
    };
    EXPECT_EQ(sorted, expected);
}

// 20,000 keys force the pool to grow several times. Re-interning each key must still return the
// very same pointer, not just equal text.
TEST(OrdersReaderTextPool, EqualTextsShareOneCopyThroughEveryGrowth) {
    TextPool pool;
    std::vector<std::string_view> first;
    for (int i = 0; i < 20000; ++i) {
        first.push_back(pool.intern("403-" + std::to_string(i), TextPool::Kind::key));
    }
    const std::string long_text(40000, 'x');
    const std::string_view long_view = pool.intern(long_text);
    for (int i = 0; i < 20000; ++i) {
        SCOPED_TRACE(i);
        const std::string text = "403-" + std::to_string(i);
        const std::string_view again = pool.intern(text, TextPool::Kind::key);
        ASSERT_EQ(again, text);
        ASSERT_EQ(again.data(), first[static_cast<std::size_t>(i)].data());
    }
    EXPECT_EQ(pool.intern(long_text).data(), long_view.data());
    // The empty text gets an empty view and takes no storage, so the size is the 20,000 keys plus
    // the long text.
    EXPECT_EQ(pool.intern(""), std::string_view());
    EXPECT_EQ(pool.size(), 20001u);
}

TEST(OrdersReaderTextPool, TextsOneByteApartAreTwoTextsAtEveryLength) {
    // Texts are compared and hashed word by word, tails overlapping: every length from empty to
    // past three words, with the one differing byte at every position.
    TextPool pool;
    TextSet set;
    std::size_t texts = 0;
    // Lengths 0 to 26 give 27 base texts plus 0+1+…+26 = 351 one-byte variants, 378 texts in all.
    for (std::size_t length = 0; length <= 26; ++length) {
        const std::string base(length, 'a');
        set.insert(pool.intern(base, TextPool::Kind::key));
        ++texts;
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(::testing::Message() << "length " << length << ", byte " << at);
            std::string other = base;
            other[at] = 'b';
            const std::string_view stored = pool.intern(other, TextPool::Kind::key);
            ASSERT_EQ(stored, other);
            // A true second means the set treated the variant as new, so its hash and equality
            // told it apart from every earlier text.
            ASSERT_TRUE(set.insert(stored).second);
            ++texts;
            ASSERT_FALSE(detail::same_text(base, other));
            ASSERT_TRUE(detail::same_text(other, std::string(other)));
        }
    }
    EXPECT_EQ(set.size(), texts);
    EXPECT_EQ(pool.size(), texts - 1);  // the empty text needs no copy
}

// 70,000 keys drive the map through many table sizes, and lookups go by content, through freshly
// built strings.
TEST(OrdersReaderTextPool, TablesFindEveryKeyThroughEveryGrowthAndInACopiedIndex) {
    // The slots' entry-number and hash bits split differently at every table size.
    TextPool pool;
    TextMap<int> map;
    constexpr int kKeys = 70000;
    for (int i = 0; i < kKeys; ++i) {
        const std::string_view key = pool.intern("404-" + std::to_string(i), TextPool::Kind::key);
        ASSERT_TRUE(map.try_emplace(key, i).second);
        // The check runs only when i is one less than a power of two (0, 1, 3, 7, …, 65535), where
        // i & (i + 1) is zero.
        if ((i & (i + 1)) != 0) continue;  // check all keys so far at each 2^n - 1
        for (int j = 0; j <= i; ++j) {
            const auto found = map.find("404-" + std::to_string(j));
            ASSERT_NE(found, map.end()) << j << " of " << i;
            ASSERT_EQ(found->second, j);
        }
        ASSERT_EQ(map.find("404-" + std::to_string(i + 1)), map.end());
    }
    TextMap<long> copy;
    // The copy keeps each key and maps its value through the lambda, so every value must read as
    // double the original.
    copy.assign_mapped(map, [](const std::pair<std::string_view, int>& entry) {
        return std::pair<std::string_view, long>(entry.first, entry.second * 2L);
    });
    for (int i = 0; i < kKeys; i += 7) {
        ASSERT_EQ(copy.at("404-" + std::to_string(i)), i * 2L);
    }
    EXPECT_FALSE(copy.contains("404-" + std::to_string(kKeys)));
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(kKeys));
}

}  // namespace
}  // namespace zt
