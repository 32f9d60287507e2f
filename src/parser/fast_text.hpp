#pragma once
// Small text helpers of the Amazon readers' hot paths: ASCII is handled inline, anything else
// goes to the full Unicode routines of common/text.hpp.

#include <cstddef>
#include <string>
#include <string_view>

namespace zt {

inline bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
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

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Full Unicode lower case, with an ASCII fast path.
std::string lower_full(std::string_view text);

// Lower case into `out` (reused buffer); answers a view of `out`, or of `text` itself when it
// holds no upper-case letter.
std::string_view lower_into(std::string_view text, std::string& out);

// Whether the bytes are well-formed UTF-8, as `is_valid_utf8`, skipping ASCII 16 bytes at a time.
bool valid_utf8_fast(std::string_view bytes);

// Lines (ending at "\n", a "\r" before it dropped) joined with "\n", none after the last.
std::string join_lines(std::string_view text);

// `join_lines` over `size` bytes at `data`, written over them (the result is never longer);
// answers a view of the rewritten start of `data`.
std::string_view join_lines_in_place(char* data, std::size_t size);

}  // namespace zt
