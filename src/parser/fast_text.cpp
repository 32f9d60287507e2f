#include "parser/fast_text.hpp"

#include "common/text.hpp"

namespace zt {

std::string lower_full(std::string_view text) {
    if (!is_ascii(text)) return to_lower(text);
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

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
    if (ascii && !upper) return text;
    if (ascii) {
        out.assign(text);
        for (char& c : out) c = ascii_lower(c);
    } else {
        out = to_lower(text);
    }
    return out;
}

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

}  // namespace zt
