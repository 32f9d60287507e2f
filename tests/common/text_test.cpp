/*
 * Tests the Unicode text helpers. They cover full case mapping, including one-to-many and
 * context-dependent results, and the White_Space, Alphabetic and Numeric classes. They also cover
 * trimming and splitting on White_Space, ASCII-only case-insensitive comparison, UTF-8 validation,
 * and decoding with U+FFFD replacement. Case mapping and trimming carry ill-formed bytes through
 * unchanged, while is_valid_utf8 rejects them. The validation tables place each sequence at many
 * offsets and before differing tails.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt {
namespace {

// One input with its expected full lower-case and upper-case mappings, either of which can differ
// in length from the input.
struct CaseRow {
    std::string input;
    std::string lower;
    std::string upper;
};

TEST(TextCase, FullUnicodeMappings) {
    // ß upper-cases to SS and the fi ligature to FI, so one code point can become two, while İ
    // lower-cases to i followed by the combining dot U+0307.
    const std::vector<CaseRow> rows = {
        {"", "", ""},
        {"Order-ID 42", "order-id 42", "ORDER-ID 42"},
        {"Straße", "straße", "STRASSE"},
        {"İstanbul", "i\u0307stanbul", "İSTANBUL"},
        {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
        {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος", "ΟΔΟΣ ΟΔΟΣ"},
        {"\uFB01le", "\uFB01le", "FILE"},
        {"Ǆemal", "ǆemal", "ǄEMAL"},
        {"ÉTAT payé ₹", "état payé ₹", "ÉTAT PAYÉ ₹"},
        {"TAMIL NADU", "tamil nadu", "TAMIL NADU"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(to_lower(row.input), row.lower);
        EXPECT_EQ(to_upper(row.input), row.upper);
    }
}

TEST(TextCase, FinalSigmaAtWordEnd) {
    // Σ lowers to the final form ς when a word ends after it and to σ otherwise, so in ΣΑΣ only
    // the first Σ becomes σ.
    EXPECT_EQ(to_lower("ΣΑΣ"), "σας");
    EXPECT_EQ(to_lower("ΣΑΣ ΚΑΙ"), "σας και");
}

TEST(TextCase, IllFormedBytesSurvive) {
    // \xFF is never valid and \xE2\x82 is a three-byte lead cut short; the literal is split so the
    // greedy hex escape cannot swallow the letter B.
    const std::string text =
        "A\xFF"
        "B\xE2\x82";
    // Lowering goes on past bad bytes: the letters on both sides are lowered and the \xFF byte is
    // kept as it was.
    const std::string lower = to_lower(text);
    EXPECT_NE(lower.find('a'), std::string::npos);
    EXPECT_NE(lower.find('b'), std::string::npos);
    EXPECT_NE(lower.find('\xFF'), std::string::npos);
}

TEST(TextClasses, WhiteSpaceIsTheUnicodeList) {
    // The list includes U+0085, U+00A0 and U+3000, and it samples the U+2000–U+200A run at both
    // ends and in the middle.
    const std::vector<char32_t> spaces = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                          0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                          0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t c : spaces) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(is_whitespace(c));
    }
    // Zero-width space, Mongolian vowel separator, byte-order mark and the separators below
    // U+0009 are not White_Space.
    const std::vector<char32_t> others = {0x00, 0x08, 0x1C, 0x1F, 0x200B, 0x180E, 0xFEFF, 'a'};
    for (const char32_t c : others) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(is_whitespace(c));
    }
}

// A code point with whether it is Alphabetic and whether it is Numeric; a code point can be both.
struct ClassRow {
    char32_t c;
    bool alphabetic;
    bool numeric;
};

TEST(TextClasses, AlphabeticAndNumeric) {
    // Combining marks such as U+093F count as Alphabetic, and Numeric covers digits of other
    // scripts, fractions and superscripts. The rupee sign, U+00A0 and U+FFFD are neither.
    const std::vector<ClassRow> rows = {
        {'a', true, false},       {'Z', true, false},
        {'7', false, true},       {'_', false, false},
        {'-', false, false},      {U'é', true, false},
        {U'ǅ', true, false},      {U'क', true, false},
        {U'\u093F', true, false},  // Devanagari sign i
        {U'٣', false, true},      {U'७', false, true},
        {U'Ⅻ', true, true},  // Nl is Alphabetic too
        {U'½', false, true},      {U'²', false, true},
        {U'₹', false, false},     {U'\u00A0', false, false},
        {0xFFFD, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(row.c));
        EXPECT_EQ(is_alphabetic(row.c), row.alphabetic);
        EXPECT_EQ(is_numeric(row.c), row.numeric);
    }
}

TEST(TextLowerInto, LowersOnlyWhenNeeded) {
    // Capitals sit at the eighth and ninth byte and after long lower-case runs, so a late capital
    // must still be found. '@', '[', '`' and '{' are the bytes just outside A–Z and a–z and must
    // stay as they are.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""},
        {"order", "order"},
        {"Order", "order"},
        {"refund adjustmenT", "refund adjustment"},
        {"abcdefgH", "abcdefgh"},
        {"abcdefghI", "abcdefghi"},
        {"@[`{ ~ 0123456789", "@[`{ ~ 0123456789"},
        {"ÀB", "àb"},
        {"service feeÉ", "service feeé"},
        {"SERVICE FEES ÅND", "service fees ånd"},
    };
    for (const auto& [input, expected] : rows) {
        SCOPED_TRACE(input);
        // The buffer starts out non-empty, so a result built in it must not keep the old bytes.
        std::string buffer = "stale";
        const std::string_view got = lower_into(input, buffer);
        EXPECT_EQ(got, expected);
        // Text already in lower case is answered as a view of the argument, without a copy.
        if (input == expected) {
            EXPECT_EQ(got.data(), input.data());
        }
    }
}

TEST(TextTrim, RemovesWhiteSpaceAtBothEnds) {
    // Only White_Space is stripped: U+200B stays, and an ill-formed lead or cut sequence at either
    // end is left in place.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""},
        {"   ", ""},
        {" \t\r\n a b \x0B\x0C", "a b"},
        {"\u00A0SKU-1\u3000", "SKU-1"},
        {"\u0085x\u2029\u2028", "x"},
        {"\u202F\u205F\u1680y\u2000\u200A", "y"},
        {"\u200Bz\u200B", "\u200Bz\u200B"},
        {"a\xE2", "a\xE2"},
        {"\xE2\x80 a", "\xE2\x80 a"},
        {"₹ 5 ", "₹ 5"},
        {"x\u00A0", "x"},
        {"\tx", "x"},
        {"x\n", "x"},
        {"x", "x"},
    };
    for (const auto& [input, expected] : rows) {
        SCOPED_TRACE(input);
        EXPECT_EQ(trim(input), expected);
    }
}

TEST(TextSplit, WordsBetweenWhiteSpaceRuns) {
    using Words = std::vector<std::string_view>;
    // Any run of White_Space, including U+00A0 and U+3000, separates words, but a hyphen does not.
    // Empty or all-space input gives no words.
    EXPECT_EQ(split_whitespace(""), Words{});
    EXPECT_EQ(split_whitespace(" \t "), Words{});
    EXPECT_EQ(split_whitespace("  Order   Item\nID "), (Words{"Order", "Item", "ID"}));
    EXPECT_EQ(split_whitespace("a\u00A0b\u3000c"), (Words{"a", "b", "c"}));
    EXPECT_EQ(split_whitespace("tamil-nadu"), Words{"tamil-nadu"});
}

TEST(TextCompare, AsciiCaseInsensitiveOnly) {
    // Only A–Z and a–z fold, so É and é differ, and strings of different lengths never match.
    EXPECT_TRUE(ascii_iequals("Released", "RELEASED"));
    EXPECT_TRUE(ascii_iequals("", ""));
    EXPECT_FALSE(ascii_iequals("Release", "Released"));
    EXPECT_FALSE(ascii_iequals("É", "é"));
}

TEST(TextUtf8, WellFormedness) {
    // The largest four-byte form and the byte-order mark are accepted. A bad byte after eight
    // ASCII bytes must be caught past the first eight-byte word.
    const std::vector<std::pair<std::string, bool>> rows = {
        {"", true},
        {"plain ascii, longer than one word of eight bytes", true},
        {"₹1,234 é 𝄞", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xEF\xBB\xBF", true},
        {"\xFF", false},
        {"abcdefgh\x80", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\xE2\x82"
         "a",
         false},
    };
    for (const auto& [bytes, valid] : rows) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(is_valid_utf8(bytes), valid);
    }
}

// The ASCII skip runs 16 bytes at a time: a sequence at every offset from it, and after it.
TEST(TextUtf8, WellFormednessAtEveryOffset) {
    const std::vector<std::pair<std::string, bool>> pieces = {
        {"\xE2\x82\xB9", true},       // rupee sign
        {"\xF0\x9F\x98\x80", true},   // four bytes
        {"\xC3\xA9", true},           // two bytes
        {"\xC3", false},              // cut short
        {"\xE0\x80\x80", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},              // lone continuation
        {"\xC3\xA9\xC3", false},      // a good sequence, then a cut one
    };
    for (const auto& [piece, valid] : pieces) {
        // Offsets 0 to 39 move the piece across several 16-byte blocks. The tails check that a bad
        // sequence is still rejected when more ASCII follows it.
        for (std::size_t offset = 0; offset < 40; ++offset) {
            for (std::string_view tail : {"", "abc", "abcdefghijklmnopqrstuvwxyz"}) {
                const std::string text = std::string(offset, 'a') + piece + std::string(tail);
                SCOPED_TRACE(text);
                EXPECT_EQ(is_valid_utf8(text), valid);
            }
        }
    }
    EXPECT_TRUE(is_valid_utf8(std::string(100, 'x')));
}

TEST(TextUtf8, NextCodePointReplacesIllFormed) {
    const std::string text =
        "a₹\xE2\x82"
        "b\xFF";
    // next_code_point advances pos past what it decoded, so repeated calls walk the string.
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(text, pos), U'a');
    EXPECT_EQ(next_code_point(text, pos), U'₹');
    // The cut three-byte sequence yields a single U+FFFD for both of its bytes.
    EXPECT_EQ(next_code_point(text, pos), 0xFFFDu);
    EXPECT_EQ(pos, 6u);  // the cut sequence's two bytes, not the 'b' after them
    EXPECT_EQ(next_code_point(text, pos), U'b');
    // A lone \xFF also yields U+FFFD and consumes one byte, which leaves pos at the end.
    EXPECT_EQ(next_code_point(text, pos), 0xFFFDu);
    EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace zt
