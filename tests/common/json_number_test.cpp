/*
 * Tests json_append_f64 layout, bit-exact round trips and shortest-nearest digits, plus the
 * integer appenders at their extremes. f64 wraps the appender so that each value yields a
 * standalone string.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/json_writer.hpp"

namespace {

std::string f64(double value) {
    std::string out;
    zt::json_append_f64(out, value);
    return out;
}

// Values from 1e-5 up to below 1e16 print as plain decimals, with ".0" added to whole numbers.
// Outside that range they use an exponent with no zero padding and an explicit '+' when positive.
// -0.0 keeps its sign, and NaN or infinity print as null.
TEST(JsonNumber, FloatLayoutTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {1500.0, "1500.0"},
        {-1500.0, "-1500.0"},
        {0.1, "0.1"},
        {0.00001234, "0.00001234"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {1e-6, "1e-6"},
        {9.5e-6, "9.5e-6"},
        {1e-7, "1e-7"},
        {-2.5e-7, "-2.5e-7"},
        {1e15, "1000000000000000.0"},
        {1.5e15, "1500000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {1.25e16, "1.25e+16"},
        {2.5e20, "2.5e+20"},
        {1e100, "1e+100"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {450.0, "450.0"},
        {33.33333333333333, "33.33333333333333"},
        {1234.5, "1234.5"},
        {-0.5, "-0.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-std::numeric_limits<double>::quiet_NaN(), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(f64(c.value), c.expected);
    }
}

// Every finite double reads back bit for bit, carries a point or an exponent, and uses at most
// 17 significant digits.
TEST(JsonNumber, RandomDoublesRoundTrip) {
    // A fixed seed makes any failing value reproducible.
    std::mt19937_64 random(20260816);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        // Half of the draws are replaced by a value with two decimals below one million, which
        // exercises the plain-decimal layout.
        if (i % 2 == 0) value = static_cast<double>(bits % 100000000) / 100.0;  // money-like
        const std::string text = f64(value);
        // value != value is true only for NaN.
        if (value != value || value == std::numeric_limits<double>::infinity() ||
            value == -std::numeric_limits<double>::infinity()) {
            ASSERT_EQ(text, "null");
            continue;
        }
        SCOPED_TRACE(text);
        // A point or an exponent marks the text as a floating value for JSON readers.
        ASSERT_NE(text.find_first_of(".e"), std::string::npos);
        const double back = std::strtod(text.c_str(), nullptr);
        // Comparing bytes rather than using == tells -0.0 from 0.0.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0);
        int digits = 0;
        bool leading = true;
        for (char c : text) {
            if (c == 'e') break;
            if (c < '0' || c > '9') continue;
            // Leading zeros, such as those in 0.00001234, are not significant and are not counted.
            if (leading && c == '0') continue;
            leading = false;
            ++digits;
        }
        ASSERT_LE(digits, 17 + 1);  // a plain integer part may carry one ".0"
    }
}

// The digits must be the shortest that round-trip, and of those the nearest: the same digits as
// printf's correctly rounded %.*e at the least precision that reads back.
std::string printf_shortest_digits(double value) {
    char buf[64];
    // Precision counts the digits after the first, so precision 16 gives 17 significant digits,
    // which always reads back; the loop keeps the first precision that does.
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    std::string digits;
    // Scanning stops at 'e' so exponent digits are skipped; the sign and the point are not digits
    // and are dropped.
    for (const char* p = buf; *p != '\0' && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    }
    return digits;
}

std::string written_digits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // Leading and trailing zeros are trimmed so that the layout does not matter, e.g. "1500.0"
    // reduces to "15".
    const auto first = digits.find_first_not_of('0');
    digits.erase(0, first);
    const auto last = digits.find_last_not_of('0');
    digits.erase(last + 1);
    return digits;
}

TEST(JsonNumber, DigitsAreShortestAndNearest) {
    std::mt19937_64 random(1234);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        // Zero is skipped because its digits trim to an empty string.
        if (!std::isfinite(value) || value == 0.0) continue;
        if (i % 2 == 0) value = static_cast<double>(bits % 10000000) / 1000.0 + 1.0;
        const std::string text = f64(value);
        SCOPED_TRACE(text);
        std::string expected = printf_shortest_digits(value);
        // printf's digits already start nonzero, but they can end in zeros that written_digits
        // would have removed.
        const auto last = expected.find_last_not_of('0');
        expected.erase(last + 1);
        ASSERT_EQ(written_digits(text), expected);
    }
}

// The extremes include int64 min, whose magnitude does not fit in int64.
TEST(JsonNumber, Integers) {
    std::string out;
    zt::json_append_u64(out, 0);
    out.push_back(' ');
    zt::json_append_u64(out, std::numeric_limits<std::uint64_t>::max());
    out.push_back(' ');
    zt::json_append_i64(out, -12);
    out.push_back(' ');
    zt::json_append_i64(out, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(out, "0 18446744073709551615 -12 -9223372036854775808");
}

}  // namespace
