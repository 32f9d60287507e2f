/*
 * Writes JSON numbers and strings byte by byte into a caller's std::string, which JsonWriter uses
 * for its values. Integers go straight through std::to_chars. Doubles are printed in shortest
 * scientific form, then split into digits and exponent and laid out again as plain or exponent
 * notation. Strings are copied in runs, with quotes, backslashes and control bytes escaped, and
 * each ill-formed UTF-8 subpart found by utf8_sequence replaced by U+FFFD. json_string_size walks
 * the same cases to count bytes without writing them.
 */
#include "common/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace zt {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void append_zeros(std::string& out, int count) {
    if (count > 0) out.append(static_cast<std::size_t>(count), '0');
}

// Length of the well-formed UTF-8 sequence at `p`, or 0 when it is ill-formed; then `bad` holds
// the length of its maximal ill-formed subpart (at least 1), to be replaced by one U+FFFD.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end, std::size_t& bad) {
    const unsigned char lead = p[0];
    std::size_t length = 0;
    // lo and hi bound only the second byte; every later continuation byte takes 80..BF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by 80..9F would be an overlong form, so the pair E0 80 gives bad = 1 and the
        // 80 is judged next as a lead of its own.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // When the text ends early, the i bytes read so far form one subpart, so "E2 82" at the
        // end becomes a single U+FFFD.
        if (p + i >= end) {
            bad = i;
            return 0;
        }
        const unsigned char c = p[i];
        const unsigned char min = i == 1 ? lo : 0x80;
        const unsigned char max = i == 1 ? hi : 0xBF;
        if (c < min || c > max) {
            // The offending byte is not part of the subpart. "F0 9F 41" gives bad = 2, then 41 is
            // copied as plain text.
            bad = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

void json_append_u64(std::string& out, std::uint64_t value) {
    // 24 bytes hold the 20 digits of the largest u64, and also 19 digits plus a sign for any i64.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void json_append_i64(std::string& out, std::int64_t value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void json_append_f64(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    if (value == 0.0) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    // Scientific form carries the shortest round-trip digits (nearest of several) with the
    // decimal exponent split out: [-]d[.ddd]e±xx.
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const char* const end = result.ptr;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    // A shortest round-trip double has at most 17 significant digits, so 20 slots are enough.
    char digits[20];
    int count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') digits[count++] = *p;
        ++p;
    }
    int exponent = 0;
    ++p;  // 'e'
    const bool negative_exponent = *p == '-';
    ++p;  // sign
    // to_chars writes at least two exponent digits ("1e-07"). Reading the exponent back as a
    // number and printing its absolute value later gives "1e-7".
    for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative_exponent) exponent = -exponent;

    // Take 1.5e+03: digits are "15" and the exponent is 3, so the second branch pads it to
    // "1500.0". Take 1.2345e+02: it splits after exponent + 1 = 3 digits into "123.45".
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out.append("0.");
            // With exponent -5, four zeros follow the point, so 1.234e-05 becomes 0.00001234.
            append_zeros(out, -exponent - 1);
            out.append(digits, static_cast<std::size_t>(count));
        } else if (count <= exponent + 1) {
            out.append(digits, static_cast<std::size_t>(count));
            append_zeros(out, exponent + 1 - count);
            out.append(".0");
        } else {
            const auto whole = static_cast<std::size_t>(exponent + 1);
            out.append(digits, whole);
            out.push_back('.');
            out.append(digits + whole, static_cast<std::size_t>(count) - whole);
        }
        return;
    }
    out.push_back(digits[0]);
    if (count > 1) {
        out.push_back('.');
        out.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    out.push_back('e');
    out.push_back(negative_exponent ? '-' : '+');
    json_append_i64(out, negative_exponent ? -exponent : exponent);
}

void json_append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // Bytes needing no change stay in the span from run to p. They are flushed in one append
    // before each escape or replacement, and again at the end.
    const auto* run = p;  // start of bytes not yet copied
    while (p < end) {
        const unsigned char c = *p;
        // 0x7F passes through unchanged. Only bytes below 0x20, the quote and the backslash are
        // escaped.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t length = utf8_sequence(p, end, bad);
            if (length != 0) {
                p += length;
                continue;
            }
            out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
            out.append(kReplacement);
            // Only the ill-formed subpart is skipped, so the byte after it is judged afresh.
            p += bad;
            run = p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0F]);
                break;
        }
        ++p;
        run = p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    out.push_back('"');
}

std::size_t json_string_size(std::string_view text) {
    std::size_t size = 2;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++size;
            ++p;
            continue;
        }
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t length = utf8_sequence(p, end, bad);
            if (length != 0) {
                size += length;
                p += length;
            } else {
                size += kReplacement.size();
                p += bad;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\\':
            case '\b':
            case '\t':
            case '\n':
            case '\f':
            case '\r':
                size += 2;
                break;
            default:
                size += 6;
                break;
        }
        ++p;
    }
    return size;
}

}  // namespace zt
