/*
 * Checks a report's header index in two ways. missing_columns_message turns absent required
 * columns into one refusal sentence. check_report_columns lists absent optional columns with their
 * consequences, and header keys that are not known. Both look names up by exact key in the index
 * and never change it.
 */
#include "common/columns.hpp"

#include <algorithm>

#include "common/ordering.hpp"

namespace zt {

std::optional<std::string> missing_columns_message(const HeaderIndex& index,
                                                   std::span<const std::string_view> required,
                                                   std::string_view who,
                                                   std::string_view report_name) {
    std::string names;
    std::size_t missing = 0;
    for (std::string_view name : required) {
        if (index.find(name) != index.end()) continue;
        // The post-increment puts ", " before every name but the first. For example, with required
        // {a, b, c} and b and c absent, this gives "b, c", missing becomes 2, and the message says
        // "columns".
        if (missing++ > 0) names.append(", ");
        names.append(name);
    }
    if (missing == 0) return std::nullopt;
    std::string message = "This does not look like ";
    message.append(who);
    message.push_back(' ');
    message.append(report_name);
    message.append(" \u2014 it is missing the ");
    message.append(names);
    message.append(missing == 1 ? " column" : " columns");
    message.append(". Check you picked the right file.");
    return message;
}

ColumnCheck check_report_columns(const HeaderIndex& index, std::string_view report_label,
                                 std::span<const ColumnConsequence> consequences,
                                 std::span<const std::string_view> known) {
    ColumnCheck check;
    for (const ColumnConsequence& row : consequences) {
        if (index.find(row.column) != index.end()) continue;
        check.missing_columns.push_back(FormatIssue{
            std::string(report_label), std::string(row.column), std::string(row.consequence)});
    }
    // Blank header keys are skipped. The unknown list is sorted afterwards, so the order in which
    // the index yields its keys does not matter.
    for (const auto& entry : index) {
        const std::string& key = entry.first;
        if (key.empty()) continue;
        // Each key is checked by a linear search through `known`.
        if (std::find(known.begin(), known.end(), std::string_view(key)) != known.end()) continue;
        check.unknown_columns.push_back(UnknownColumn{std::string(report_label), key});
    }
    sort_unknown_columns_by_column(check.unknown_columns);
    return check;
}

}  // namespace zt
