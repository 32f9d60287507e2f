#pragma once
// One named sheet of a spreadsheet workbook (.xls/.xla, .xlsx/.xlsm/.xlam, .xlsb, .ods) read as
// rows of text.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/text_grid.hpp"

namespace zt {

enum class CellKind : std::uint8_t {
    empty,
    integer,
    number,
    text,
    boolean,
    date_time,  // days since the workbook's epoch, the time of day as the fraction
    iso_date_time,
    iso_duration,
    error,
};

enum class CellError : std::uint8_t { div0, na, name, null, num, ref, value, getting_data };

// A typed cell as a format reader hands it over. `text` views the reader's buffer and is valid
// only until the reader moves on.
struct Cell {
    CellKind kind = CellKind::empty;
    std::int64_t integer = 0;
    double number = 0.0;  // also the day number of a date_time
    bool boolean = false;
    CellError error = CellError::na;
    std::string_view text;  // text, iso_date_time and iso_duration
};

inline Cell integer_cell(std::int64_t v) {
    Cell c;
    c.kind = CellKind::integer;
    c.integer = v;
    return c;
}
inline Cell number_cell(double v) {
    Cell c;
    c.kind = CellKind::number;
    c.number = v;
    return c;
}
inline Cell date_time_cell(double days) {
    Cell c;
    c.kind = CellKind::date_time;
    c.number = days;
    return c;
}
inline Cell text_cell(std::string_view v, CellKind kind = CellKind::text) {
    Cell c;
    c.kind = kind;
    c.text = v;
    return c;
}
inline Cell boolean_cell(bool v) {
    Cell c;
    c.kind = CellKind::boolean;
    c.boolean = v;
    return c;
}
inline Cell error_cell(CellError e) {
    Cell c;
    c.kind = CellKind::error;
    c.error = e;
    return c;
}

// The cell as text: integers and integral floats below 1e15 as digits, other floats as the
// shortest text that reads back the same (positional, never an exponent), text trimmed of
// Unicode White_Space, booleans as "true"/"false", dates as their day number, errors by name.
std::string cell_text(const Cell& cell);

// Appends cell_text(cell) to `out`; the reader's hot path, which allocates nothing of its own.
void append_cell_text(std::string& out, const Cell& cell);

// Reads the sheet named exactly `sheet_name` as its used rectangle, every cell as text. The
// format follows the extension ("xls"/"xla", "xlsx"/"xlsm"/"xlam", "xlsb", "ods", exact case);
// any other extension tries each format in turn.
Result<TextGrid> read_sheet_rows(const std::string& path, const std::string& sheet_name);

}  // namespace zt
