#pragma once
// Unicode text helpers for report cells. Every function takes UTF-8 and has an ASCII fast path,
// since they run on every field of large files. Ill-formed UTF-8 never fails: a byte that does
// not start a well-formed sequence reads as U+FFFD, which is neither whitespace, alphabetic nor
// numeric.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// The full Unicode lower-case mapping without any language tailoring (so "İ" becomes "i̇" and a
// final "Σ" becomes "ς").
std::string to_lower(std::string_view text);

// The full Unicode upper-case mapping without any language tailoring ("ß" becomes "SS").
std::string to_upper(std::string_view text);

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_whitespace(char32_t c);

// The Unicode Alphabetic property.
bool is_alphabetic(char32_t c);

// Unicode general categories Nd, Nl and No ("7", "Ⅻ", "½").
bool is_numeric(char32_t c);

// The text without White_Space characters at either end; a view into the argument.
std::string_view trim(std::string_view text);

// The pieces between runs of White_Space characters, empty pieces dropped; views into the
// argument.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Byte-for-byte equality after mapping ASCII A-Z to a-z only.
bool ascii_iequals(std::string_view a, std::string_view b);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes the code point starting at `pos` and moves `pos` past it. An ill-formed sequence gives
// U+FFFD and moves `pos` by its maximal well-formed prefix (at least one byte). `pos` must be
// below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace zt
