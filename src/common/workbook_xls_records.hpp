#pragma once
// The boolean and error cells of a legacy .xls workbook, read from its records directly: FreeXL
// reads both as plain numbers, so they are laid over what it answers.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/workbook.hpp"

namespace zt {

struct PlacedCell {
    std::uint32_t row;
    std::uint32_t col;
    Cell cell;
};

// The boolean and error cells (stored or as a formula's last result) of the sheet named
// `sheet_name` in the compound file `file`. Empty when the file's structure cannot be followed;
// never reads outside `file`.
std::vector<PlacedCell> xls_boolean_and_error_cells(std::string_view file,
                                                    std::string_view sheet_name);

// The cell of a BIFF error code (0x07 "#DIV/0!", 0x2A "#N/A", ...).
Cell biff_error_cell(std::uint8_t code);

}  // namespace zt
