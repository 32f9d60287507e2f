/*
 * Recognises a report's header row met again mid-file, comparing names after trimming, dropping a
 * byte-order mark and quotes, and ignoring case, and words the refusal when a second header's
 * columns differ.
 */
#include "parser/joined_reports.hpp"

#include <algorithm>

#include "common/parse.hpp"
#include "common/text.hpp"

namespace zt {

namespace {

// Trimming again after the byte-order mark lets a marked, padded field such as a quoted name still
// reduce to that bare name.
std::string_view header_name(std::string_view field) {
    field = trim(field);
    if (field.starts_with(kByteOrderMark)) field = trim(field.substr(kByteOrderMark.size()));
    return strip_quotes(field);
}

}  // namespace

HeaderRow::HeaderRow(const CsvRecord& header) {
    keys_.reserve(header.size());
    for (std::size_t i = 0; i < header.size(); ++i)
        keys_.push_back(to_lower(header_name(header[i])));
    // With no header fields, `first_` stays empty and starts() answers false for every record.
    if (!keys_.empty()) first_ = keys_[0];
}

bool HeaderRow::starts_further(const CsvRecord& record) const {
    const std::string_view first = header_name(record[0]);
    // The size test rejects most rows before any case-folding comparison.
    return first.size() == first_.size() && ascii_iequals(first, first_);
}

bool HeaderRow::same(const CsvRecord& record) const {
    // The walk covers the longer side, so extra fields must be blank: "a,b,c," matches the header
    // "a,b,c".
    const std::size_t n = std::max(keys_.size(), record.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view key = i < keys_.size() ? std::string_view(keys_[i]) : "";
        const std::string field =
            i < record.size() ? to_lower(header_name(record[i])) : std::string();
        if (field != key) return false;
    }
    return true;
}

std::string joined_reports_columns_differ_text(std::string_view report, std::uint64_t line) {
    return "This " + std::string(report) +
           " is two reports joined together, and the second one, from line " +
           std::to_string(line) +
           ", has other columns than the first. Download one report for the whole period from "
           "Seller Central and use it as it is.";
}

}  // namespace zt
