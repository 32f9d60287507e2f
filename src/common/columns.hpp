#pragma once
// Header checks: the refusal of a file that lacks a required column, and the format check's
// lists of absent optional columns and of columns the reader does not know.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/header.hpp"
#include "common/report.hpp"

namespace zt {

// One row of a reader's consequence table: an optional column (normalised name) and what the
// analysis loses without it.
struct ColumnConsequence {
    std::string_view column;
    std::string_view consequence;
};

struct ColumnCheck {
    std::vector<FormatIssue> missing_columns;    // in consequence-table order
    std::vector<UnknownColumn> unknown_columns;  // sorted by column
};

// None when every required name is a key of `index` (exact bytes). Otherwise "This does not look
// like {who} {report_name} — it is missing the {names, ", "} column[s]. Check you picked the
// right file.", naming the missing ones in `required` order.
std::optional<std::string> missing_columns_message(const HeaderIndex& index,
                                                   std::span<const std::string_view> required,
                                                   std::string_view who,
                                                   std::string_view report_name);

// A FormatIssue for each table row whose column `index` lacks, and an UnknownColumn for each
// non-empty key of `index` that is not in `known`; both carry `report_label`.
ColumnCheck check_report_columns(const HeaderIndex& index, std::string_view report_label,
                                 std::span<const ColumnConsequence> consequences,
                                 std::span<const std::string_view> known);

}  // namespace zt
