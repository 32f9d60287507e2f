#pragma once
// Unicode text helpers for report cells. Every function takes UTF-8 and has an ASCII fast path,
// since they run on every field of large files. Ill-formed UTF-8 never fails: a byte that does
// not start a well-formed sequence reads as U+FFFD, which is neither whitespace, alphabetic nor
// numeric.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// Whether every byte is below 0x80; eight bytes at a time.
inline bool is_ascii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    return true;
}

constexpr bool is_ascii_space(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Whether `text` starts with the lower-case ASCII `lower_prefix`, ignoring ASCII case. Equal to
// the test on the full lower-case form for a prefix without "k" (the Kelvin sign is the only
// non-ASCII character whose lower case is a lone ASCII letter).
inline bool ascii_starts_with_lower(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        if (ascii_lower(text[i]) != lower_prefix[i]) return false;
    }
    return true;
}

// The full Unicode lower-case mapping without any language tailoring (so "İ" becomes "i̇" and a
// final "Σ" becomes "ς").
std::string to_lower(std::string_view text);

// `to_lower` into `out` (a buffer reused row after row); answers a view of `out`, or of `text`
// itself when it holds no upper-case letter.
std::string_view lower_into(std::string_view text, std::string& out);

// The full Unicode upper-case mapping without any language tailoring ("ß" becomes "SS").
std::string to_upper(std::string_view text);

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_whitespace(char32_t c);

// The Unicode Alphabetic property.
bool is_alphabetic(char32_t c);

// Unicode general categories Nd, Nl and No ("7", "Ⅻ", "½").
bool is_numeric(char32_t c);

namespace detail {
std::string_view trim_ends(std::string_view text);
}

// The text without White_Space characters at either end; a view into the argument.
inline std::string_view trim(std::string_view text) {
    // Most cells start and end with a printable ASCII byte: nothing to look up.
    if (text.empty()) return text;
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    if (first < 0x80 && last < 0x80 && !is_ascii_space(static_cast<char>(first)) &&
        !is_ascii_space(static_cast<char>(last))) {
        return text;
    }
    return detail::trim_ends(text);
}

// The pieces between runs of White_Space characters, empty pieces dropped; views into the
// argument.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Byte-for-byte equality after mapping ASCII A-Z to a-z only.
bool ascii_iequals(std::string_view a, std::string_view b);

// Where the first byte that does not start a well-formed UTF-8 sequence stands (no overlong
// forms, surrogates or values above U+10FFFF), or npos. ASCII is skipped 16 bytes at a time.
std::size_t invalid_utf8_at(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 throughout.
inline bool is_valid_utf8(std::string_view bytes) {
    return invalid_utf8_at(bytes) == std::string_view::npos;
}

// Decodes the code point starting at `pos` and moves `pos` past it. An ill-formed sequence gives
// U+FFFD and moves `pos` by its maximal well-formed prefix (at least one byte). `pos` must be
// below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Lines (ending at "\n", a "\r" before it dropped) joined with "\n", none after the last.
std::string join_lines(std::string_view text);

// `join_lines` over `size` bytes at `data`, written over them (the result is never longer);
// answers a view of the rewritten start of `data`.
std::string_view join_lines_in_place(char* data, std::size_t size);

}  // namespace zt
