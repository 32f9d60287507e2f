/*
 * Turns header rows into maps from normalised title to column position, and finds the header row
 * of a grid. Every title goes through normalise_header, so names looked up in a HeaderIndex must
 * already be in that lower-cased, single-blank form. find_header_row builds a fresh index for each
 * row from the top until one holds every required name. find_column falls back to prefix matches
 * when no key is exact.
 */
#include "common/header.hpp"

#include "common/text.hpp"

namespace zt {

namespace {

// One body serves both std::string and std::string_view rows. try_emplace leaves an existing key
// untouched, so with titles "SKU" at 2 and "sku" at 5 the key "sku" maps to 2.
template <class Text>
HeaderIndex build_index(std::span<const Text> row) {
    HeaderIndex index;
    index.reserve(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        std::string key = normalise_header(row[i]);
        if (key.empty()) continue;
        index.try_emplace(std::move(key), i);
    }
    return index;
}

std::string join(std::span<const std::string_view> names, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

}  // namespace

std::string normalise_header(std::string_view title) {
    std::string joined;
    for (const std::string_view word : split_whitespace(title)) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(word);
    }
    return to_lower(joined);
}

HeaderIndex header_index(std::span<const std::string> row) {
    return build_index(row);
}

HeaderIndex header_index(std::span<const std::string_view> row) {
    return build_index(row);
}

HeaderIndex header_index(const TextGrid::Row& row) {
    // Only the stored cells: the rest are empty and add no key, and a sparse row is as wide as
    // the sheet.
    HeaderIndex index;
    row.for_each_stored([&](std::size_t col, std::string_view text) {
        // An empty stored cell is dropped before normalising. A whitespace-only cell is dropped
        // after, because its key comes out empty.
        if (text.empty()) return;
        std::string key = normalise_header(text);
        if (!key.empty()) index.try_emplace(std::move(key), col);
    });
    return index;
}

Result<std::size_t> find_header_row(const TextGrid& grid,
                                    std::span<const std::string_view> required,
                                    std::string_view report_label) {
    if (!grid.empty()) {
        // This is reached only for a non-empty grid, so an empty grid fails even when nothing is
        // required.
        if (required.empty()) return std::size_t{0};
        for (std::size_t r = 0; r < grid.row_count(); ++r) {
            // A row fits only when each required name is an exact key; the prefix matching of
            // find_column does not apply here.
            const HeaderIndex index = header_index(grid.row(r));
            bool all = true;
            for (const std::string_view name : required) {
                if (index.find(name) == index.end()) {
                    all = false;
                    break;
                }
            }
            if (all) return r;
        }
    }
    return fail("Could not find the header row in the " + std::string(report_label) +
                " \u2014 expected a row naming " + join(required, ", ") +
                ". Check you picked the right file.");
}

std::optional<std::size_t> find_column(const HeaderIndex& index, std::string_view name) {
    if (const auto exact = index.find(name); exact != index.end()) return exact->second;
    std::optional<std::size_t> best;
    // The map's iteration order is arbitrary, so the lowest position is kept explicitly. For "sku"
    // with keys "sku code" at 4 and "sku id" at 1, the answer is 1 whichever key is visited first.
    for (const auto& [key, position] : index) {
        if (key.starts_with(name) && (!best || position < *best)) best = position;
    }
    return best;
}

}  // namespace zt
