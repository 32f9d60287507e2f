/*
 * Tests the text and number parsing helpers. It covers building a header index from a CSV header
 * record and reading trimmed fields through it, and the lenient parse_amount beside the stricter
 * read_amount_cell. It also covers Unicode-aware filtering in alnum_only, state name
 * canonicalisation, the 80 percent dominant_key rule, status classification, and saturating
 * integer arithmetic and casts. Most tests are tables run in a loop under SCOPED_TRACE, so a
 * failure names its input. std::signbit is checked beside EXPECT_EQ wherever the sign of a zero
 * matters, since EXPECT_EQ treats 0.0 and -0.0 as equal.
 */
#include "common/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zt {
namespace {

// Wraps views in a record. The views here point at string literals, which live for the whole
// program, so they outlive the record.
CsvRecord record_of(std::vector<std::string_view> fields) {
    CsvRecord record;
    record.fields = std::move(fields);
    return record;
}

TEST(CsvHeaderIndex, TrimsStripsQuotesAndLowerCases) {
    const HeaderIndex index =
        csv_header_index(record_of({" Order-ID ", "\"SKU\"", "sku", "Item  Price"}));
    // Names are trimmed, stripped of surrounding quotes and lowercased, while inner runs of spaces
    // stay. "SKU" and "sku" both map to "sku", and the first position, 1, is kept rather than 2.
    EXPECT_EQ(index, (HeaderIndex{{"order-id", 0}, {"sku", 1}, {"item  price", 3}}));
    // Blank names collapse to the empty key at the first position, 0; doubled quotes around a name
    // are stripped too.
    EXPECT_EQ(csv_header_index(record_of({"", " ", ""})), (HeaderIndex{{"", 0}}));
    EXPECT_EQ(csv_header_index(record_of({"\"\"date/time\"\""})), (HeaderIndex{{"date/time", 0}}));
}

TEST(CsvField, TrimmedViewOrEmpty) {
    const HeaderIndex index = {{"sku", 0}, {"asin", 1}, {"qty", 4}};
    const CsvRecord row = record_of({" A-1", "  B07X ", "x", "y"});
    // csv_field trims the cell and returns a view into the record's own storage.
    EXPECT_EQ(csv_field(row, index, "asin"), "B07X");
    EXPECT_EQ(csv_field(row, index, "sku"), "A-1");
    EXPECT_EQ(csv_field(row, index, "qty"), "");    // the record is shorter
    EXPECT_EQ(csv_field(row, index, "price"), "");  // the header lacks it
    EXPECT_EQ(csv_field(row, index, "SKU"), "");    // names are exact keys
    const std::string_view field = csv_field(row, index, "asin");
    // The two leading spaces are skipped, so the view starts two bytes into the original cell.
    EXPECT_EQ(field.data(), row[1].data() + 2);  // no copy
}

// One parse_amount case: the input text and the exact double it must produce, sign of zero
// included.
struct AmountRow {
    std::string text;
    double expected;
};

TEST(ParseAmount, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    // Accepted forms are currency prefixes ₹, "Rs.", "Rs" and "$" with a sign before them,
    // surrounding quotes, and spaces (not tabs or non-breaking spaces) between digits. Commas
    // anywhere, exponents, and inf or infinity in any case are accepted too. Values round to
    // nearest with ties to even: 9007199254740993 is 2^53 + 1, halfway between two doubles, and
    // lands on 2^53. Out-of-range exponents give infinity or zero, and anything else yields 0.0.
    const std::vector<AmountRow> rows = {
        {"₹1,234.50", 1234.5},
        {"Rs. 1,234", 1234.0},
        {"Rs.500", 500.0},
        {"Rs.12", 12.0},
        {"Rs 7", 7.0},
        {"-₹ 56", -56.0},
        {"\"12,000\"", 12000.0},
        {"\"\"-3.5\"\"", -3.5},
        {"$5", 5.0},
        {"1 234", 1234.0},
        {" 42 ", 42.0},
        {"\u00A042\u00A0", 42.0},
        {"+5", 5.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"-2.5e-1", -0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"-8.89", -8.89},
        {"1,049.00", 1049.0},
        {"+,5", 5.0},
        {",-5", -5.0},
        {"-0.00", -0.0},
        {"9007199254740993", 9007199254740992.0},  // halfway: to even
        {"9007199254740995", 9007199254740996.0},
        {"1234567890123456789", 1234567890123456789.0},
        {"12345678901234567890.5", 12345678901234567890.5},
        {"0.0000000000000000000001", 1e-22},
        {"1.00000000000000000000000000001", 1.0},
        {"1e999", inf},
        {"-1e999", -inf},
        {"inf", inf},
        {"-Infinity", -inf},
        {"INF", inf},
        {"1e-999", 0.0},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"nan(1)", 0.0},
        {"0x1p3", 0.0},
        {"(120.00)", 0.0},
        {"12 %", 0.0},
        {"1.2.3", 0.0},
        {"RS 5", 0.0},
        {"rs 5", 0.0},
        {"-", 0.0},
        {"+", 0.0},
        {".", 0.0},
        {"+-5", 0.0},
        {"e3", 0.0},
        {"1e", 0.0},
        {"1e+", 0.0},
        {"1_000", 0.0},
        {"", 0.0},
        {"   ", 0.0},
        {"1\u00A0234", 0.0},
        {"1\t234", 0.0},
        {"infinit", 0.0},
        {"12abc", 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const double got = parse_amount(row.text);
        EXPECT_EQ(got, row.expected);
        // EXPECT_EQ cannot tell 0.0 from -0.0, so the sign is compared separately: "-0.00" must
        // give -0.0 and every rejected text +0.0.
        EXPECT_EQ(std::signbit(got), std::signbit(row.expected));
    }
}

TEST(ParseAmount, NotANumberAndSignedZero) {
    // NaN is accepted with a sign or a currency prefix, unlike the "nan(1)" form in the table.
    // "-1e-999" underflows to a zero that keeps its minus sign, and an unreadable text gives +0.0.
    EXPECT_TRUE(std::isnan(parse_amount("NaN")));
    EXPECT_TRUE(std::isnan(parse_amount("-nan")));
    EXPECT_TRUE(std::isnan(parse_amount("₹nan")));
    EXPECT_TRUE(std::signbit(parse_amount("-0")));
    EXPECT_TRUE(std::signbit(parse_amount("-1e-999")));
    EXPECT_FALSE(std::signbit(parse_amount("garbage")));
}

// A cell reads as written, or it is unreadable and worth 0.0; a readable one is worth what
// parse_amount answers.
TEST(ReadAmountCell, ReadableAsWrittenOrNot) {
    // One read_amount_cell case: whether the cell counts as readable, and the value it carries.
    struct Row {
        std::string text;
        bool readable;
        double value;
    };
    // Blank and empty-quoted cells are readable and worth 0.0. Commas must group digits: either
    // all groups of three ("1,234,567.5"), or a last group of three after groups of two
    // ("1,23,45,678.00" splits as 1|23|45|678). Mixed sizes such as "123,45,678" and "12,345,67",
    // doubled commas and a comma beside the sign are refused, and every refused cell carries +0.0.
    const std::vector<Row> rows = {
        {"", true, 0.0},
        {"   ", true, 0.0},
        {"\"\"", true, 0.0},
        {"0", true, 0.0},
        {"-0.00", true, -0.0},
        {"-8.89", true, -8.89},
        {"1,049.00", true, 1049.0},
        {"₹1,234.50", true, 1234.5},
        {"Rs. 1,234", true, 1234.0},
        {"1,234,567.5", true, 1234567.5},
        {"12,34,567", true, 1234567.0},
        {"1,23,45,678.00", true, 12345678.0},
        {"\"12,000\"", true, 12000.0},
        {"1 234", true, 1234.0},
        {"1e3", true, 1000.0},
        {"1,234,567,890,123,456,789,012", true, 1234567890123456789012.0},
        // No number as written.
        {"(86.85)", false, 0.0},
        {"86.85-", false, 0.0},
        {"Rs.\u00A0500", false, 0.0},
        {"1\u00A0234", false, 0.0},
        {"-", false, 0.0},
        {"12 %", false, 0.0},
        {"RS 5", false, 0.0},
        // Commas that group no thousands: a decimal comma, or groups of the wrong size.
        {"301,97", false, 0.0},
        {"-1.234,56", false, 0.0},
        {"1,2345", false, 0.0},
        {"1234,567", false, 0.0},
        {"123,45,678", false, 0.0},
        {"12,345,67", false, 0.0},
        {"1,,234", false, 0.0},
        {",-5", false, 0.0},
        {"+,5", false, 0.0},
        {"₹301,97", false, 0.0},
        {"1,234,567,890,123,456,78,9012", false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const AmountCell cell = read_amount_cell(row.text);
        EXPECT_EQ(cell.readable, row.readable);
        EXPECT_EQ(cell.value, row.value);
        EXPECT_EQ(std::signbit(cell.value), std::signbit(row.value));
        // Each readable row must also match parse_amount exactly, sign of zero included.
        if (cell.readable) {
            EXPECT_EQ(cell.value, parse_amount(row.text));
        }
    }
    // What parse_amount reads of them is left as it was.
    EXPECT_EQ(parse_amount("301,97"), 30197.0);
    EXPECT_EQ(parse_amount("+,5"), 5.0);
}

TEST(AlnumOnly, KeepsAlphabeticAndNumeric) {
    // Code points with the Unicode Alphabetic or Numeric property are kept, such as the fraction
    // ½, accented letters, digits of other scripts and a superscript digit. Spaces, punctuation,
    // the underscore, currency signs, combining marks and the stray byte 0xFF are dropped, while
    // the bytes around 0xFF survive. The "a\xFF" "b" split stops the hex escape from swallowing
    // the 'b'.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Tamil Nadu-6", "TamilNadu6"},
        {"½ ₹ é", "½é"},
        {"T.N.", "TN"},
        {"", ""},
        {"--  ", ""},
        {"٣Ⅻ_²", "٣Ⅻ²"},
        {"ಕರ್ನಾಟಕ", "ಕರನಾಟಕ"},  // the virama is a mark, not Alphabetic
        {"a\xFF"
         "b",
         "ab"},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(alnum_only(text), expected);
    }
}

TEST(CanonicalState, AliasesAndUpperCasedWords) {
    // Known aliases, in any case and with spaces, periods or a hyphen between words, map to one
    // canonical name. Other names are trimmed, have runs of whitespace (non-breaking space
    // included) reduced to one space, and are uppercased, so a hyphen between words stays. Empty,
    // blank and punctuation-only text becomes "Unknown".
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"New Delhi", "DELHI"},
        {"new-delhi", "DELHI"},
        {"NEW DELHI", "DELHI"},
        {"T.N.", "TAMIL NADU"},
        {"TN", "TAMIL NADU"},
        {"tg", "TELANGANA"},
        {"Orissa", "ODISHA"},
        {"Pondicherry", "PUDUCHERRY"},
        {"  karnataka  ", "KARNATAKA"},
        {"uttar   pradesh", "UTTAR PRADESH"},
        {"Jammu & Kashmir", "JAMMU & KASHMIR"},
        {"tamil-nadu", "TAMIL-NADU"},
        {"Tamil Nadu", "TAMIL NADU"},
        {"Delhi", "DELHI"},
        {"West\u00A0Bengal", "WEST BENGAL"},
        {"", "Unknown"},
        {"--", "Unknown"},
        {"   ", "Unknown"},
        {"\u00A0", "Unknown"},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canonical_state(text), expected);
    }
}

TEST(DominantKey, EightyPercentOrMore) {
    using Counts = std::unordered_map<std::string, std::uint64_t>;
    // The top count must reach 80 percent of the sum: 8 of 10 qualifies, 4 of 5 sits exactly at 80
    // percent and qualifies, and 79 of 100 does not.
    EXPECT_EQ(dominant_key(Counts{{"2026-08", 8}, {"2026-07", 2}}), "2026-08");
    EXPECT_EQ(dominant_key(Counts{{"2026-08", 4}, {"2026-07", 1}}), "2026-08");
    EXPECT_EQ(dominant_key(Counts{{"a", 8}, {"b", 1}, {"c", 1}}), "a");
    EXPECT_EQ(dominant_key(Counts{{"2026-08", 79}, {"2026-07", 21}}), std::nullopt);
    EXPECT_EQ(dominant_key(Counts{{"2026-08", 1}}), "2026-08");
    // An empty map and an all-zero map have no dominant key; a zero count adds nothing, so 3 of 3
    // makes "b" dominant.
    EXPECT_EQ(dominant_key(Counts{}), std::nullopt);
    EXPECT_EQ(dominant_key(Counts{{"a", 0}, {"b", 0}}), std::nullopt);
    EXPECT_EQ(dominant_key(Counts{{"a", 0}, {"b", 3}}), "b");
    // The sum saturates instead of wrapping to a small number.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // max + 5 saturates to max, so "a" holds the whole sum; a wrapping sum would be 4.
    EXPECT_EQ(dominant_key(Counts{{"a", max}, {"b", 5}}), "a");
    // dominant_key also takes an ordered std::map.
    EXPECT_EQ(dominant_key(std::map<std::string, std::uint64_t>{{"x", 9}, {"y", 1}}), "x");
}

// Expected class of one status text with the flag off and with it on.
struct StatusRow {
    std::string status;
    OrderStatusClass plain;
    OrderStatusClass flagged;
};

TEST(StatusClass, FirstMatchingRule) {
    using C = OrderStatusClass;
    // Rules are tried in order. Any form of cancel wins, even over "delivered" in the same text,
    // and returned-to-seller, rejected-by-buyer and RTO texts come next. Only after those does a
    // true flag turn every other status, blank included, into returned. Without the flag,
    // "Shipping" and blank fall to other.
    const std::vector<StatusRow> rows = {
        {"Cancelled", C::cancelled, C::cancelled},
        {"CANCELED by buyer", C::cancelled, C::cancelled},
        {"Shipped - Returned to Seller", C::rto, C::rto},
        {"Shipped - Rejected by Buyer", C::rto, C::rto},
        {"RTO in transit", C::rto, C::rto},
        {"Shipped - Delivered to Buyer", C::delivered, C::returned},
        {"Unshipped", C::pending, C::returned},
        {"Pending", C::pending, C::returned},
        {"Shipped - Out for Delivery", C::inTransit, C::returned},
        {"Shipped", C::inTransit, C::returned},
        {"In Transit", C::inTransit, C::returned},
        {"Ready to dispatch", C::inTransit, C::returned},
        {"Shipping", C::other, C::returned},
        {"", C::other, C::returned},
        {"Cancel requested, delivered", C::cancelled, C::cancelled},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(status_class(row.status, false), row.plain);
        EXPECT_EQ(status_class(row.status, true), row.flagged);
    }
}

TEST(Saturating, SumsAndCastsStopAtTheEnds) {
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    // Sums clamp at the type's ends instead of wrapping.
    EXPECT_EQ(saturating_add(u64max, std::uint64_t{1}), u64max);
    EXPECT_EQ(saturating_add(std::uint64_t{2}, std::uint64_t{3}), 5u);
    EXPECT_EQ(saturating_add(i64max, std::int64_t{1}), i64max);
    EXPECT_EQ(saturating_add(i64min, std::int64_t{-1}), i64min);
    EXPECT_EQ(saturating_add(std::int64_t{-2}, std::int64_t{5}), 3);
    EXPECT_EQ(saturating_sub(i64min, std::int64_t{1}), i64min);
    // 0 - min would be max + 1, which clamps to max.
    EXPECT_EQ(saturating_sub(std::int64_t{0}, i64min), i64max);

    struct CastRow {
        double value;
        std::int64_t as_i64;
        std::uint64_t as_u64;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Casts truncate toward zero and clamp at the target's ends, sending negatives to 0 for the
    // unsigned type and NaN to 0 for both. 2^63 is one past the signed maximum but fits the
    // unsigned type exactly, while 2^64 clamps to the unsigned maximum.
    const std::vector<CastRow> rows = {
        {3.9, 3, 3},
        {-3.9, -3, 0},
        {-0.0, 0, 0},
        {9223372036854775808.0, i64max, 9223372036854775808u},
        {-9223372036854775808.0, i64min, 0},
        {1e300, i64max, u64max},
        {-1e300, i64min, 0},
        {18446744073709551616.0, i64max, u64max},
        {inf, i64max, u64max},
        {-inf, i64min, 0},
        {std::nan(""), 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(saturating_cast<std::int64_t>(row.value), row.as_i64);
        EXPECT_EQ(saturating_cast<std::uint64_t>(row.value), row.as_u64);
    }
}

}  // namespace
}  // namespace zt
