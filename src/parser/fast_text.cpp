/*
 * Lower-casing, UTF-8 checking and line joining for the readers' hot paths. Each routine handles
 * ASCII inline and passes any text holding a byte of 0x80 or above to to_lower or is_valid_utf8.
 * Line joining either builds a new string or rewrites the caller's buffer in place, dropping a
 * "\r" that stands before a "\n".
 */
#include "parser/fast_text.hpp"

#include <cstring>

#include "common/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt {

std::string lower_full(std::string_view text) {
    if (!is_ascii(text)) return to_lower(text);
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// The scan stops at the first byte of 0x80 or above, so `upper` may then be incomplete; it is not
// needed, because that text goes to to_lower whole.
std::string_view lower_into(std::string_view text, std::string& out) {
    bool ascii = true;
    bool upper = false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    // Text that is already lower case is answered as itself, with no copy. A view of `out` stays
    // valid only until `out` is next changed.
    if (ascii && !upper) return text;
    if (ascii) {
        out.assign(text);
        for (char& c : out) c = ascii_lower(c);
    } else {
        out = to_lower(text);
    }
    return out;
}

bool valid_utf8_fast(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // movemask sets one bit per byte whose high bit is set, so ctz gives that byte's
            // offset: a mask of 0b1000 moves `p` three bytes, to the first byte the scalar loops
            // take over.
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
        // Multi-byte sequences hold no ASCII byte, so each run of high bytes must be whole
        // sequences on its own.
        const char* run = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x80) ++p;
        // Each run of high bytes is checked as a whole, so a sequence cut by an ASCII byte fails.
        if (!is_valid_utf8(std::string_view(run, static_cast<std::size_t>(p - run)))) return false;
    }
    return true;
}

std::string join_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = nl == std::string_view::npos ? text : text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // A "\r" goes only where a "\n" followed it, so "a\r\nb\r" becomes "a\nb\r".
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.append(line);
        // The "\n" is written only when text remains, so "a\n" becomes "a" and "a\n\n" becomes
        // "a\n".
        if (!text.empty()) out.push_back('\n');
    }
    return out;
}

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
        // The written "\n" replaces one that was read, so `out` stays at or behind the reading
        // position.
        if (!text.empty()) *out++ = '\n';
    }
    return {data, static_cast<std::size_t>(out - data)};
}

}  // namespace zt
