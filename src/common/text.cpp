/*
 * UTF-8 text helpers: decoding, case mapping, character classes, trimming and splitting on
 * whitespace, finding ill-formed bytes and joining CRLF lines. decode is the single validator
 * behind next_code_point, trim_ends and invalid_utf8_at. Ill-formed input decodes as U+FFFD over
 * its maximal well-formed prefix, so scanners always advance at least one byte. Case mapping and
 * the character classes take ASCII fast paths and pass any other text to ICU with the root locale.
 */
#include "common/text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at text[pos], or 0 when it is ill-formed; sets
// `length` to the bytes an ill-formed sequence covers (its maximal well-formed prefix, at least
// one byte).
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out, std::size_t& length) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = s[pos];
    length = 1;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t need;
    char32_t c;
    // Narrowing the second byte's range rules out overlong forms, surrogates and code points above
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        // Lead bytes C0, C1 and F5 to FF, and stray continuation bytes, are ill-formed with a
        // length of 1.
        out = kReplacement;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // Running out of text is ill-formed and covers the k bytes seen. For example, E2 82 at the
        // very end gives length 2.
        if (pos + k >= n) {
            out = kReplacement;
            length = k;
            return 0;
        }
        const unsigned char b = s[pos + k];
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        // The k bytes before this one formed a valid prefix. For example, E0 80 fails at k = 1
        // because 80 is below A0, giving length 1.
        if (b < min || b > max) {
            out = kReplacement;
            length = k;
            return 0;
        }
        // Appends six bits. For example, C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    length = need + 1;
    return length;
}

// ASCII text is mapped byte by byte; anything else goes through ICU. If ICU fails, the input is
// returned unchanged.
template <class Map>
std::string map_case(std::string_view text, Map ascii, bool lower) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& ch : out) ch = ascii(ch);
        return out;
    }
    std::string out;
    // A quarter extra is reserved because case mappings can lengthen the text.
    out.reserve(text.size() + text.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
    // "" is the root locale: the untailored mappings.
    if (lower) {
        icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
    } else {
        icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
    }
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

}  // namespace

std::string to_lower(std::string_view text) {
    return map_case(text, ascii_lower, true);
}

std::string to_upper(std::string_view text) {
    return map_case(text, ascii_upper, false);
}

// Returns text itself when nothing needs lowering, and otherwise a view of out, so the result
// lives only as long as whichever of the two it points into.
std::string_view lower_into(std::string_view text, std::string& out) {
    bool ascii = true;
    bool upper = false;
    std::size_t i = 0;
    // Eight bytes at a time: for bytes below 0x80 neither sum carries into the next byte, and a
    // byte is 'A'..'Z' when adding 0x3F sets its top bit and adding 0x25 does not.
    constexpr std::uint64_t kTop = 0x8080808080808080;
    // Stops at the first eight-byte word holding a non-ASCII byte; the byte loop below then also
    // stops at once.
    for (; i + 8 <= text.size() && ascii; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if ((w & kTop) != 0) {
            ascii = false;
        } else if (((w + 0x3F3F3F3F3F3F3F3F) & ~(w + 0x2525252525252525) & kTop) != 0) {
            upper = true;
        }
    }
    // Handles the last fewer-than-eight bytes.
    for (; i < text.size() && ascii; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
        } else if (c >= 'A' && c <= 'Z') {
            upper = true;
        }
    }
    if (ascii && !upper) return text;
    if (ascii) {
        out.assign(text);
        for (char& c : out) c = ascii_lower(c);
    } else {
        out = to_lower(text);
    }
    return out;
}

bool is_whitespace(char32_t c) {
    if (c < 0x80) return is_ascii_space(static_cast<char>(c));
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
    // OR with 0x20 folds ASCII capitals onto the lower-case letters.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    const auto type = u_charType(static_cast<UChar32>(c));
    // Any Unicode number category counts, not only decimal digits.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// pos must be below the size. Advances at least one byte and yields U+FFFD for an ill-formed
// sequence.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    char32_t c;
    std::size_t length;
    decode(text, pos, c, length);
    pos += length;
    return c;
}

// ASCII bytes are tested directly and only non-ASCII sequences are decoded.
std::string_view detail::trim_ends(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto b = static_cast<unsigned char>(text[begin]);
        if (b < 0x80) {
            if (!is_ascii_space(b)) break;
            ++begin;
            continue;
        }
        std::size_t next = begin;
        if (!is_whitespace(next_code_point(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const auto b = static_cast<unsigned char>(text[end - 1]);
        if (b < 0x80) {
            if (!is_ascii_space(b)) break;
            --end;
            continue;
        }
        // Step back to the lead byte of the last sequence; non-ASCII whitespace is 2 or 3 bytes.
        std::size_t lead = end - 1;
        // Steps back over continuation bytes, going no further than begin.
        while (lead > begin && end - lead < 4 &&
               (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        char32_t c;
        std::size_t length;
        // Trimming stops unless the bytes form exactly one well-formed whitespace sequence ending
        // at end, so an ill-formed tail is kept.
        if (decode(text, lead, c, length) == 0 || lead + length != end || !is_whitespace(c)) break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

// Returns views into text; any run of whitespace separates words, so empty or all-whitespace text
// gives no words.
std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        const std::size_t here = pos;
        const auto b = static_cast<unsigned char>(text[pos]);
        bool space;
        if (b < 0x80) {
            space = is_ascii_space(b);
            ++pos;
        } else {
            space = is_whitespace(next_code_point(text, pos));
        }
        if (space) {
            if (word_start != std::string_view::npos) {
                words.push_back(text.substr(word_start, here - word_start));
                word_start = std::string_view::npos;
            }
        } else if (word_start == std::string_view::npos) {
            word_start = here;
        }
    }
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

// Compares byte by byte after ascii_lower.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// Returns the offset of the first ill-formed sequence, or npos when the whole text is well-formed.
std::size_t invalid_utf8_at(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // Reports are mostly ASCII.
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // movemask sets one bit per byte that has its top bit set, and ctz finds the first
            // such byte.
            const int high = _mm_movemask_epi8(v);
            if (high != 0) {
                p += __builtin_ctz(static_cast<unsigned>(high));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
        if (p == end) break;
        char32_t c;
        std::size_t length;
        if (decode(bytes, static_cast<std::size_t>(p - bytes.data()), c, length) == 0) {
            return static_cast<std::size_t>(p - bytes.data());
        }
        // Skips a whole well-formed sequence at once.
        p += length;
    }
    return std::string_view::npos;
}

// CRLF and LF line ends both become LF, and a final line end is dropped. For example, "a\r\nb\n"
// becomes "a\nb". A CR not followed by LF is kept.
std::string join_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = nl == std::string_view::npos ? text : text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.append(line);
        if (!text.empty()) out.push_back('\n');
    }
    return out;
}

// Does the same as join_lines, rewriting the buffer in place and returning a view of its start.
std::string_view join_lines_in_place(char* data, std::size_t size) {
    std::string_view text(data, size);
    char* out = data;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = nl == std::string_view::npos ? text : text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        // The writing end never passes the reading end, so a forward move is safe.
        if (out != line.data()) std::memmove(out, line.data(), line.size());
        out += line.size();
        if (!text.empty()) *out++ = '\n';
    }
    return {data, static_cast<std::size_t>(out - data)};
}

}  // namespace zt
