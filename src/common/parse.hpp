#pragma once
// Field lookup and cell parsing for the report readers. Nothing here fails: text that does not
// parse gives a neutral value (0.0, no date, "Unknown", `other`, the empty text).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/csv.hpp"
#include "common/date_time.hpp"
#include "common/header.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"

namespace zt {

// The text without every '"' at its start and its end (inner ones stay).
inline std::string_view strip_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// Keys for a CSV header record: each field trimmed, quotes stripped, lower-cased (inner blanks
// kept as they are). The first of equal keys wins; an empty key is entered like any other.
HeaderIndex csv_header_index(const CsvRecord& header);

// The record's field in the column `name` (exact key, lower case), trimmed, as a view into the
// record; empty when the header lacks the column or the record is shorter.
std::string_view csv_field(const CsvRecord& record, const HeaderIndex& index,
                           std::string_view name);

// A money amount: trimmed, quotes stripped, "₹", "$", "Rs." and "Rs" deleted, then ',' and blanks
// deleted, then read as a decimal number ("1e3", "-.5", "inf", "NaN" too). Anything else is 0.0;
// "1e999" is infinity.
double parse_amount(std::string_view text);

// An amount cell as the report readers take it: `readable` is false when the text is not empty
// (after trimming and stripping quotes) and yet does not read as an amount as written, either
// because parse_amount finds no number in it ("(86.85)", "86.85-", "Rs." and a no-break space)
// or because its commas group no thousands ("301,97", a decimal comma). Such a cell's value is
// 0.0; any other cell's is parse_amount's.
struct AmountCell {
    double value = 0.0;
    bool readable = true;
};
AmountCell read_amount_cell(std::string_view text);

// A whole number ("quantity" fields): an optional single sign and one or more ASCII digits
// within the signed 64-bit range, nothing else; anything else reads 0.
std::int64_t parse_whole_number(std::string_view text);

// Whether `text` is a zero as parse_whole_number reads one: an optional sign and only '0's.
bool is_zero_whole_number(std::string_view text);

// Whether parse_amount answered an infinite or NaN amount on this thread since the watch began,
// so that a total which overflowed can be told from one that a cell such as "inf" made so.
class NonFiniteAmountWatch {
public:
    NonFiniteAmountWatch();
    bool seen() const;

private:
    std::uint64_t start_;
};

// Keeps the Alphabetic and numeric (Nd, Nl, No) characters, in order.
std::string alnum_only(std::string_view text);

// The state named by a cell, in upper case: "New Delhi" gives "DELHI", "T.N." "TAMIL NADU"
// (five aliases), anything else its words upper-cased and joined by one blank; "Unknown" when
// the text has no letter or digit.
std::string canonical_state(std::string_view text);

// The key holding at least 80 % of the summed counts, if any. Works on any map of text keys to
// unsigned counts; the sum saturates.
template <class Counts>
std::optional<std::string> dominant_key(const Counts& counts) {
    std::uint64_t total = 0;
    bool found = false;
    std::string_view best_key;
    std::uint64_t best = 0;
    for (const auto& [key, count] : counts) {
        const std::uint64_t n = count;
        total = saturating_add(total, n);
        if (!found || n > best) {
            found = true;
            best_key = std::string_view(key);
            best = n;
        }
    }
    if (!found || total == 0) return std::nullopt;
    if (static_cast<double>(best) / static_cast<double>(total) < 0.8) return std::nullopt;
    return std::string(best_key);
}

// Whether an order line of this status is cancelled, and so counts toward no order, unit or
// sale: its status, lower-cased, contains "cancel". `buffer` is reused line after line.
inline bool is_cancelled_status(std::string_view status, std::string& buffer) {
    return contains(lower_into(status, buffer), "cancel");
}

enum class OrderStatusClass { cancelled, rto, returned, delivered, inTransit, pending, other };

// Classifies an order status by the first word it contains, lower-cased: "cancel"; then "rto",
// "return", "rejected" (return to origin); then the caller's `returned` flag; then "delivered";
// "pending", "unshipped"; "shipped", "transit", "dispatch" (in transit); else `other`.
OrderStatusClass status_class(std::string_view status, bool returned);

}  // namespace zt
