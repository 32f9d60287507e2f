/*
 * Tests parse_version and compare_versions. They pin which texts are accepted as semantic
 * versions: exactly three numeric parts without leading zeros, with optional dot-separated
 * pre-release and build parts that have no empty or leading-zero numeric identifiers. They also
 * check that comparison follows semantic-version precedence in both directions.
 */
#include "platform/plugins/updater/version.hpp"

#include <gtest/gtest.h>

namespace zt::platform::updater {
namespace {

TEST(UpdaterVersion, ReadsOnlySemanticVersions) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The rejections include surrounding spaces, a leading v, empty trailing parts after - or +, a
    // non-ASCII identifier, and a major number too large for 64 bits.
    const Case cases[] = {
        {"3.10.1", true},     {"0.0.0", true},         {"3.10.1-beta", true},
        {"1.0.0-rc.1", true}, {"1.0.0+build.5", true}, {"1.0.0-alpha+001", true},
        {"3.10", false},      {"3.10.1.2", false},     {"v3.10.1", false},
        {" 3.10.1", false},   {"3.10.1 ", false},      {"03.10.1", false},
        {"3.10.01", false},   {"1.0.0-", false},       {"1.0.0-a..b", false},
        {"1.0.0-01", false},  {"1.0.0+", false},       {"", false},
        {"a.b.c", false},     {"1.0.0-é", false},      {"99999999999999999999.0.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_version(c.text).has_value(), c.valid);
    }
    // Build metadata after + is parsed but is not part of pre_release, which holds only the
    // identifiers after -.
    auto v = parse_version("12.34.56-rc.7+sha.1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 12u);
    EXPECT_EQ(v->minor, 34u);
    EXPECT_EQ(v->patch, 56u);
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "7"}));
}

TEST(UpdaterVersion, OrdersByPrecedence) {
    struct Case {
        const char* a;
        const char* b;
        int expected;  // sign of a compared with b
    };
    const Case cases[] = {
        {"3.10.2", "3.10.1", 1},
        {"3.11.0", "3.10.1", 1},
        {"4.0.0", "3.10.1", 1},
        {"3.10.1", "3.10.1", 0},
        {"3.9.9", "3.10.1", -1},
        {"3.10.0", "3.9.0", 1},  // numbers, not text
        {"2.99.99", "3.10.1", -1},
        {"3.10.1-beta", "3.10.1", -1},
        {"3.11.0-rc.1", "3.10.1", 1},
        {"3.10.1+build.7", "3.10.1", 0},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-beta", "1.0.0-beta.2", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        auto a = parse_version(c.a);
        auto b = parse_version(c.b);
        ASSERT_TRUE(a && b);
        auto order = compare_versions(*a, *b);
        // Reduces the result to its sign, since only the sign of compare_versions is checked.
        EXPECT_EQ((order > 0) - (order < 0), c.expected);
        auto reverse = compare_versions(*b, *a);
        // Swapping the arguments must flip the sign, and equal versions must stay 0 both ways.
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected);
    }
}

}  // namespace
}  // namespace zt::platform::updater
