/*
 * Parses semantic version strings into Version values and orders them by precedence. parse_version
 * strips build metadata after the first '+', then a pre-release after the first '-', then reads
 * three dot-separated numbers. identifiers splits and validates dotted parts; parse_number refuses
 * leading zeros and overflow. compare_versions compares the three numbers, then whether there is a
 * pre-release, then the pre-release identifiers pair by pair, then their count.
 */
#include "platform/plugins/updater/version.hpp"

#include <charconv>

namespace zt::platform::updater {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// "0" passes but "01" is refused. from_chars reports an error for values beyond the uint64 range,
// which also refuses them.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (text.empty() || !all_digits(text)) return std::nullopt;
    if (text.size() > 1 && text[0] == '0') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at dots; every part must be non-empty and made of identifier characters.
std::optional<std::vector<std::string>> identifiers(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        if (part.empty()) return std::nullopt;
        for (char c : part) {
            if (!is_identifier_char(c)) return std::nullopt;
        }
        parts.emplace_back(part);
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Leading zeros are refused when parsing, so a longer digit string is the larger number:
        // "9" is below "10" by length alone.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks before an alphanumeric one: "1" is below "alpha".
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Alphanumeric identifiers compare byte by byte in ASCII, so "Beta" is below "alpha".
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    // '+' is found first, so a '-' inside build metadata is never taken for a pre-release.
    // "1.0.0+build-5" validates "build-5" and keeps "1.0.0".
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        if (!identifiers(text.substr(plus + 1))) return std::nullopt;
        text = text.substr(0, plus);
    }
    Version version;
    std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        // '-' is itself an identifier character, so "1.0.0-rc-1" has the single pre-release
        // identifier "rc-1".
        auto pre = identifiers(text.substr(dash + 1));
        if (!pre) return std::nullopt;
        for (const std::string& id : *pre) {
            // Numeric pre-release identifiers follow the same no-leading-zero rule as the main
            // numbers.
            if (all_digits(id) && !parse_number(id)) return std::nullopt;
        }
        version.pre_release = std::move(*pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = i < 2 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        auto number = parse_number(text.substr(0, dot));
        if (!number) return std::nullopt;
        *fields[i] = *number;
        text.remove_prefix(i < 2 ? dot + 1 : dot);
    }
    return version;
}

std::string not_a_running_version(std::string_view text) {
    return "The running version \"" + std::string(text) + "\" is not a version number.";
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release outranks its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // false orders below true, so the side with no pre-release is greater: 1.0.0 against
        // 1.0.0-rc.1 gives greater.
        return a.pre_release.empty() <=> b.pre_release.empty();
    }
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    }
    // When the shared identifiers are equal, more identifiers rank higher: rc.1 is below rc.1.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace zt::platform::updater
