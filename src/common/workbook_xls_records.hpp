#pragma once
// The boolean and error cells of a legacy .xls workbook, read from its records directly: FreeXL
// reads both as plain numbers, so they are laid over what it answers.

#include <cstdint>
#include <string>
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

// What a look over the structure of a compound file and the sheet list of its workbook found.
struct XlsCheckup {
    // What is wrong, as a detail for a message ("the sectors of its Workbook stream run in a
    // loop"); empty when nothing is found (also for a file of another kind).
    std::string damage;
    // Whether the damage is a chain of sectors that comes back on itself: never in a sound file,
    // and a reader following one never ends, so worth refusing before reading. The rest explains
    // why a reader failed.
    bool loop = false;
    // The cells the sheets declare they span (rows times columns, empty ones too).
    std::uint64_t cells = 0;
    std::uint64_t largest_sheet_cells = 0;
};

// Never reads outside `file`; linear in its size.
XlsCheckup xls_checkup(std::string_view file);

// The cell of a BIFF error code (0x07 "#DIV/0!", 0x2A "#N/A", ...).
Cell biff_error_cell(std::uint8_t code);

}  // namespace zt
