/*
 * Tests json_append_string quoting and escaping, json_string_size as an exact prediction of its
 * output length, and replacement of invalid UTF-8. A random byte fuzz uses nlohmann::json both to
 * parse the output and to judge whether the input was valid. A final test checks the separators
 * that JsonWriter inserts between members and elements.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

#include "common/json_writer.hpp"

namespace {

using namespace std::string_view_literals;

std::string str(std::string_view text) {
    std::string out;
    zt::json_append_string(out, text);
    return out;
}

TEST(JsonString, Escaping) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\temp\\x", R"("C:\\temp\\x")"},
        {"a\tb\nc\r\n", R"("a\tb\nc\r\n")"},
        {"\b\f", R"("\b\f")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"nul\0here"sv, R"("nul\u0000here")"},
        {"\x0b\x1b", R"("\u000b\u001b")"},
        {"/ and \x7f stay", "\"/ and \x7f stay\""},
        {"₹1,234.50 — Fees → net…", "\"₹1,234.50 — Fees → net…\""},
        {"emoji \xF0\x9F\x98\x80 and \xE2\x80\xA8", "\"emoji \xF0\x9F\x98\x80 and \xE2\x80\xA8\""},
        {"\xF4\x8F\xBF\xBF\xEF\xBF\xBF", "\"\xF4\x8F\xBF\xBF\xEF\xBF\xBF\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected));
        EXPECT_EQ(str(c.input), c.expected);
        EXPECT_EQ(zt::json_string_size(c.input), c.expected.size());
    }
}

// Each maximal ill-formed subpart becomes one U+FFFD; the bytes after it are read afresh.
TEST(JsonString, InvalidUtf8IsReplaced) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string_view input;
        std::string expected;
    };
    // After an F4 lead only 80 to 8F may follow, so in F4 90 80 80 the lead stands alone and each
    // 80 is a lone continuation byte, giving four replacements. A sequence cut short gives one
    // replacement, and the character that follows it is still escaped normally.
    const Case cases[] = {
        {"\xFF", r},
        {"\x80", r},
        {"\x80\x80", r + r},
        {"\xC0\xAF", r + r},  // overlong lead bytes are never valid
        {"\xC1\xBF", r + r},
        {"\xF5\x80", r + r},                  // beyond U+10FFFF
        {"\xF4\x90\x80\x80", r + r + r + r},  // U+110000
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
        {"\xC3", r},                          // cut at the end
        {"\xE2\x82", r},
        {"\xF0\x9F\x98", r},
        {"\xC3(", r + "("},
        {"\xE2\x82(", r + "("},
        {"\xF0\x9F\x98\"", r + "\\\""},
        {"ab\xE2\x82\xACz\xFEq", "ab\xE2\x82\xACz" + r + "q"},
        {"\xC3\xA9\xC3", "\xC3\xA9" + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(str(c.input), "\"" + c.expected + "\"");
        EXPECT_EQ(zt::json_string_size(c.input), c.expected.size() + 2);
    }
}

// Whatever the bytes, the output is valid JSON holding valid UTF-8, and valid UTF-8 text comes
// back unchanged.
TEST(JsonString, AnyBytesGiveValidJson) {
    std::mt19937 random(7);
    // The pool mixes plain and escaped ASCII, continuation bytes, leads of each length and
    // never-valid bytes, so short random strings hit every decoder boundary.
    const unsigned char pool[] = {'a',  '"',  '\\', '\n', 0x01, 0x7f, 0x80, 0xBF, 0xC2,
                                  0xC3, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int i = 0; i < 20000; ++i) {
        std::string input;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) {
            input.push_back(static_cast<char>(pool[random() % sizeof pool]));
        }
        const std::string text = str(input);
        SCOPED_TRACE(testing::PrintToString(input));
        ASSERT_EQ(zt::json_string_size(input), text.size());
        nlohmann::json parsed;
        // A successful parse proves that the output is well-formed JSON.
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(text));
        ASSERT_TRUE(parsed.is_string());
        bool valid = true;
        // dump throws on invalid UTF-8, so only inputs it accepts are required to come back
        // unchanged.
        try {
            (void)nlohmann::json(input).dump();
        } catch (const nlohmann::json::exception&) {
            valid = false;
        }
        if (valid) {
            EXPECT_EQ(parsed.get<std::string>(), input);
        }
    }
}

// Commas go between members and between elements, never after a key or inside an empty container.
// An empty optional writes null and a filled one writes its value, and 2.0 keeps its ".0".
TEST(JsonString, WriterSeparatesMembersAndElements) {
    std::string out;
    zt::JsonWriter w(out);
    w.begin_object();
    w.key("a");
    w.value_null();
    w.key("b");
    w.begin_array();
    w.value_bool(true);
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.value_string(std::optional<std::string>{});
    w.value_i64(std::optional<std::int64_t>{-3});
    w.end_array();
    w.key("c");
    w.value_f64(2.0);
    w.end_object();
    EXPECT_EQ(out, R"({"a":null,"b":[true,{},[],null,-3],"c":2.0})");
}

}  // namespace
