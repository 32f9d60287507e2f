#include "common/parse.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/text.hpp"

namespace zt {

namespace {

// Amounts parse_amount answered infinite or NaN on this thread, for NonFiniteAmountWatch.
thread_local std::uint64_t non_finite_amounts_read = 0;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void erase_all(std::string& text, std::string_view piece) {
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < text.size()) {
        if (text.compare(read, piece.size(), piece) == 0) {
            read += piece.size();
        } else {
            text[write++] = text[read++];
        }
    }
    text.resize(write);
}

// A sign, digits with at most one point and at least one digit, and an optional exponent; or
// inf, infinity, nan in any case. The nearest double, or none.
std::optional<double> read_decimal(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view body = text.substr(pos);
    const char lead = body.empty() ? '\0' : ascii_lower(body.front());
    if (lead == 'i' && (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity"))) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (lead == 'n' && ascii_iequals(body, "nan")) {
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    }

    // Validate the shape ourselves: from_chars would also take "nan(...)", "0x..." and more.
    std::size_t i = pos;
    std::size_t mantissa_digits = 0;
    // Decimal exponent of the leading non-zero digit, to tell overflow from underflow.
    std::int64_t magnitude = 0;
    bool seen_nonzero = false;
    std::int64_t integer_digits_after_nonzero = 0;
    std::int64_t leading_fraction_zeros = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (text[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++integer_digits_after_nonzero;
        ++mantissa_digits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            if (!seen_nonzero) {
                if (text[i] == '0') {
                    ++leading_fraction_zeros;
                } else {
                    seen_nonzero = true;
                }
            }
            ++mantissa_digits;
            ++i;
        }
    }
    if (mantissa_digits == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        const std::size_t digits_start = i;
        while (i < text.size() && is_digit(text[i])) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == digits_start) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    magnitude = exponent + (integer_digits_after_nonzero > 0 ? integer_digits_after_nonzero
                                                             : -leading_fraction_zeros);

    // from_chars takes '-' but not '+'.
    const char* first = text.data() + (negative ? 0 : pos);
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (!seen_nonzero || magnitude <= 0) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// Whether the ',' of an amount's whole part stand where a grouping of thousands puts them:
// Western ("1,234,567": groups of three) or Indian ("12,34,567": groups of two, the last of
// three), the first group never longer than the others.
class CommaGroups {
public:
    void digit() { ++run_; }
    // A ',' before any digit, in the fraction or exponent, or after a group of the wrong length
    // spoils the grouping.
    void comma() {
        if (commas_ == 0) {
            first_ = run_;
        } else if (commas_ == 1) {
            middle_ = run_;
            ok_ = ok_ && (middle_ == 2 || middle_ == 3);
        } else {
            ok_ = ok_ && run_ == middle_;
        }
        ok_ = ok_ && run_ > 0 && !fraction_;
        ++commas_;
        run_ = 0;
    }
    // The whole part ends (a point, an exponent or the end of the text).
    void end_whole() {
        if (fraction_) return;
        fraction_ = true;
        if (commas_ == 0) return;
        ok_ = ok_ && run_ == 3 && first_ <= (commas_ == 1 ? 3 : middle_);
    }
    bool ok() const { return ok_; }

private:
    int run_ = 0;
    int first_ = 0;
    int middle_ = 0;
    int commas_ = 0;
    bool fraction_ = false;
    bool ok_ = true;
};

// The commas of an amount text checked as `CommaGroups` does (anything but digits, commas, a
// point and an exponent is passed over: signs, blanks and currency marks).
bool commas_group_thousands(std::string_view text) {
    CommaGroups groups;
    for (const char c : text) {
        if (is_digit(c)) {
            groups.digit();
        } else if (c == ',') {
            groups.comma();
        } else if (c == '.' || c == 'e' || c == 'E') {
            groups.end_whole();
        }
    }
    groups.end_whole();
    return groups.ok();
}

// Most amounts of a report ("-8.89", "1,049.00"): a sign, then digits, commas and at most one
// point, with at most 19 digits, read without from_chars. Commas are what the cleaning would
// delete from such a text, and nothing else would change. A mantissa up to 2^53 and a power of
// ten up to 1e22 are exact doubles, so their one correctly rounded quotient is the nearest double
// to the decimal, as from_chars answers. False for any other text, which the general reading
// then decides. `comma` tells whether the text held a comma.
[[gnu::always_inline]] inline bool read_plain_amount(std::string_view text, double& out,
                                                     bool& comma) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction_digits = 0;
    bool point = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (is_digit(c)) {
            // Wraps only past 19 digits, which are refused below.
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            fraction_digits += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c != ',') {
            return false;
        } else {
            comma = true;
        }
    }
    if (digits == 0 || digits > 19 || mantissa > (std::uint64_t{1} << 53)) return false;
    const double value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction_digits];
    out = negative ? -value : value;
    return true;
}

bool needs_cleaning(std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '$':
            case 'R':
            case ',':
            case ' ':
            case '\xE2':  // first byte of "₹"
                return true;
            default:
                break;
        }
    }
    return false;
}

struct StateAlias {
    std::string_view key;
    std::string_view state;
};

constexpr std::array<StateAlias, 5> kStateAliases = {{
    {"TG", "TELANGANA"},
    {"TN", "TAMIL NADU"},
    {"PONDICHERRY", "PUDUCHERRY"},
    {"ORISSA", "ODISHA"},
    {"NEWDELHI", "DELHI"},
}};

}  // namespace

HeaderIndex csv_header_index(const CsvRecord& header) {
    HeaderIndex index;
    index.reserve(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        index.try_emplace(to_lower(strip_quotes(trim(header[i]))), i);
    }
    return index;
}

std::string_view csv_field(const CsvRecord& record, const HeaderIndex& index,
                           std::string_view name) {
    const auto found = index.find(name);
    if (found == index.end() || found->second >= record.size()) return {};
    return trim(record[found->second]);
}

namespace {

// The general reading of a text that is not a plain amount: the currency marks, commas and blanks
// deleted, then read as a decimal. With `groups`, whether the commas group thousands.
std::optional<double> read_general_amount(std::string_view t, bool* groups) {
    if (!needs_cleaning(t)) return read_decimal(t);
    std::string cleaned(t);
    erase_all(cleaned, "\u20B9");
    erase_all(cleaned, "$");
    erase_all(cleaned, "Rs.");
    erase_all(cleaned, "Rs");
    // Deleting the blanks before the commas leaves the same text as after them.
    erase_all(cleaned, " ");
    if (groups != nullptr) *groups = commas_group_thousands(cleaned);
    erase_all(cleaned, ",");
    return read_decimal(cleaned);
}

double counted(double amount) {
    if (!std::isfinite(amount)) ++non_finite_amounts_read;
    return amount;
}

}  // namespace

double parse_amount(std::string_view text) {
    const std::string_view t = strip_quotes(trim(text));
    // Many charge columns are left empty.
    if (t.empty()) return 0.0;
    bool comma = false;
    if (double plain; read_plain_amount(t, plain, comma)) return plain;
    return counted(read_general_amount(t, nullptr).value_or(0.0));
}

AmountCell read_amount_cell(std::string_view text) {
    const std::string_view t = strip_quotes(trim(text));
    if (t.empty()) return {0.0, true};
    bool comma = false;
    if (double plain; read_plain_amount(t, plain, comma)) {
        if (comma && !commas_group_thousands(t)) [[unlikely]]
            return {0.0, false};
        return {plain, true};
    }
    bool groups = true;
    const std::optional<double> value = read_general_amount(t, &groups);
    if (!value || !groups) return {0.0, false};
    return {counted(*value), true};
}

bool is_zero_whole_number(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text) {
        if (c != '0') return false;
    }
    return true;
}

NonFiniteAmountWatch::NonFiniteAmountWatch() : start_(non_finite_amounts_read) {}

bool NonFiniteAmountWatch::seen() const {
    return non_finite_amounts_read != start_;
}

std::string alnum_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (is_alphabetic(b) || is_numeric(b)) out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        if (is_alphabetic(c) || is_numeric(c)) out.append(text, start, pos - start);
    }
    return out;
}

std::string canonical_state(std::string_view text) {
    const std::string key = to_upper(alnum_only(text));
    if (key.empty()) return "Unknown";
    for (const StateAlias& alias : kStateAliases) {
        if (key == alias.key) return std::string(alias.state);
    }
    std::string joined;
    for (const std::string_view word : split_whitespace(text)) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(word);
    }
    return to_upper(joined);
}

std::int64_t parse_whole_number(std::string_view text) {
    if (text.empty()) return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    // Accumulated as a negative number so that the minimum of the range reads too.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const std::int64_t digit = c - '0';
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<std::int64_t>::min()) return 0;
        return -value;
    }
    return value;
}

OrderStatusClass status_class(std::string_view status, bool returned) {
    const std::string s = to_lower(status);
    const auto has = [&s](std::string_view word) { return s.find(word) != std::string::npos; };
    if (has("cancel")) return OrderStatusClass::cancelled;
    if (has("rto") || has("return") || has("rejected")) return OrderStatusClass::rto;
    if (returned) return OrderStatusClass::returned;
    if (has("delivered")) return OrderStatusClass::delivered;
    if (has("pending") || has("unshipped")) return OrderStatusClass::pending;
    if (has("shipped") || has("transit") || has("dispatch")) return OrderStatusClass::inTransit;
    return OrderStatusClass::other;
}

}  // namespace zt
