#pragma once
// Header rows: from column titles to column positions.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/result.hpp"
#include "common/text_grid.hpp"

namespace zt {

struct HeaderKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

// Normalised header text -> 0-based column position. Looks up by std::string_view without
// copying (`index.find(name)`).
using HeaderIndex = std::unordered_map<std::string, std::size_t, HeaderKeyHash, std::equal_to<>>;

// The title split at runs of White_Space, rejoined with single blanks and lower-cased:
// "  Order   Item\nID " becomes "order item id".
std::string normalise_header(std::string_view title);

// Keys are `normalise_header` of each title; empty keys are skipped (their position still
// counts) and of equal keys the leftmost keeps it. One overload for a workbook row, one for the
// fields of a CSV header record.
HeaderIndex header_index(std::span<const std::string> row);
HeaderIndex header_index(std::span<const std::string_view> row);
HeaderIndex header_index(const TextGrid::Row& row);

// The first grid row whose `header_index` holds every required name exactly; row 0 when none is
// required. An empty grid, or no such row, fails with "Could not find the header row in the
// {report_label} — expected a row naming {names joined by ", "}. Check you picked the right
// file."
Result<std::size_t> find_header_row(const TextGrid& grid,
                                    std::span<const std::string_view> required,
                                    std::string_view report_label);

// The position of the key equal to `name`; else the smallest position among the keys that begin
// with `name`; else none. `name` is in normalised form.
std::optional<std::size_t> find_column(const HeaderIndex& index, std::string_view name);

}  // namespace zt
