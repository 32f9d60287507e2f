#include "common/workbook.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/report_file.hpp"
#include "common/text.hpp"
#include "common/workbook_reader.hpp"

namespace zt {

namespace {

void append_integer(std::string& out, std::int64_t v) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        append_integer(out, static_cast<std::int64_t>(v));  // -0.0 becomes "0"
        return;
    }
    // The longest shortest-round-trip positional text of a double (the smallest subnormal) is
    // 327 characters.
    char buf[400];
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr;
    out.append(buf, end);
}

std::string_view error_name(CellError e) {
    switch (e) {
        case CellError::div0:
            return "Div0";
        case CellError::na:
            return "NA";
        case CellError::name:
            return "Name";
        case CellError::null:
            return "Null";
        case CellError::num:
            return "Num";
        case CellError::ref:
            return "Ref";
        case CellError::value:
            return "Value";
        case CellError::getting_data:
            return "GettingData";
    }
    return "Value";
}

bool is_ascii_non_space(unsigned char c) {
    return c > 0x20 && c < 0x7F;
}

void append_trimmed(std::string& out, std::string_view text) {
    // Most cells start and end with a printable ASCII byte and need no Unicode look-up.
    if (!text.empty() && is_ascii_non_space(static_cast<unsigned char>(text.front())) &&
        is_ascii_non_space(static_cast<unsigned char>(text.back()))) {
        out.append(text);
        return;
    }
    out.append(trim(text));
}

}  // namespace

void append_cell_text(std::string& out, const Cell& cell) {
    switch (cell.kind) {
        case CellKind::empty:
            return;
        case CellKind::integer:
            append_integer(out, cell.integer);
            return;
        case CellKind::number:
        case CellKind::date_time:
            append_number(out, cell.number);
            return;
        case CellKind::text:
            append_trimmed(out, cell.text);
            return;
        case CellKind::boolean:
            out += cell.boolean ? "true" : "false";
            return;
        case CellKind::iso_date_time:
        case CellKind::iso_duration:
            out.append(cell.text);
            return;
        case CellKind::error:
            out.append(error_name(cell.error));
            return;
    }
}

std::string cell_text(const Cell& cell) {
    std::string out;
    append_cell_text(out, cell);
    return out;
}

SheetBuilder::Row& SheetBuilder::row_for(std::uint32_t row) {
    if (rows_.empty() || rows_.back().sheet_row < row) {
        rows_.push_back(Row{row, 0, {}});
        return rows_.back();
    }
    if (rows_.back().sheet_row == row) return rows_.back();
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                               [](const Row& r, std::uint32_t v) { return r.sheet_row < v; });
    if (it == rows_.end() || it->sheet_row != row) it = rows_.insert(it, Row{row, 0, {}});
    return *it;
}

std::string* SheetBuilder::slot(std::uint32_t row, std::uint32_t col) {
    if (row >= kMaxSheetRows || col >= kMaxSheetColumns || cells_ >= max_cells_) return nullptr;
    Row& r = row_for(row);
    if (r.cells.empty()) {
        r.first_col = col;
        r.cells.emplace_back();
    } else if (col < r.first_col) {
        r.cells.insert(r.cells.begin(), r.first_col - col, std::string());
        r.first_col = col;
    } else if (col - r.first_col >= r.cells.size()) {
        r.cells.resize(col - r.first_col + 1);
    }
    ++cells_;
    min_col_ = std::min(min_col_, col);
    max_col_ = std::max(max_col_, col);
    std::string* text = &r.cells[col - r.first_col];
    text->clear();
    return text;
}

bool SheetBuilder::add(std::uint32_t row, std::uint32_t col, const Cell& cell) {
    if (cell.kind == CellKind::empty) return true;
    std::string* text = slot(row, col);
    if (text == nullptr) return false;
    append_cell_text(*text, cell);
    return true;
}

bool SheetBuilder::add_text(std::uint32_t row, std::uint32_t col, std::string_view text) {
    std::string* s = slot(row, col);
    if (s == nullptr) return false;
    s->assign(text);
    return true;
}

bool SheetBuilder::repeat_row(std::uint32_t row, std::uint64_t count) {
    if (count == 0 || rows_.empty() || rows_.back().sheet_row != row) return true;
    if (count >= kMaxSheetRows - row) return false;
    const std::uint64_t per_row = rows_.back().cells.size();
    if (per_row * count > max_cells_ - std::min(cells_, max_cells_)) {
        cells_ = max_cells_;
        return false;
    }
    const std::size_t source = rows_.size() - 1;
    rows_.reserve(rows_.size() + count);
    for (std::uint64_t k = 1; k <= count; ++k) {
        Row copy = rows_[source];
        copy.sheet_row = row + static_cast<std::uint32_t>(k);
        rows_.push_back(std::move(copy));
    }
    cells_ += per_row * count;
    return true;
}

TextGrid SheetBuilder::finish() && {
    TextGrid grid;
    if (rows_.empty()) return grid;
    const std::uint32_t top = rows_.front().sheet_row;
    const std::uint64_t height = rows_.back().sheet_row - top + 1;
    const std::uint64_t width = max_col_ - min_col_ + 1;
    // Rows take the rectangle's full width unless a few stray cells span a rectangle far larger
    // than the values it holds; then each row ends at its last value.
    const bool full_width = height * width <= 4 * cells_ + (std::uint64_t{1} << 22);
    grid.rows.resize(height);
    for (Row& r : rows_) {
        if (r.first_col > min_col_) {
            r.cells.insert(r.cells.begin(), r.first_col - min_col_, std::string());
        }
        grid.rows[r.sheet_row - top] = std::move(r.cells);
    }
    rows_.clear();
    if (full_width) {
        for (auto& row : grid.rows) row.resize(width);
    }
    return grid;
}

Result<TextGrid> read_named_sheet(WorkbookReader& reader, const std::string& sheet_name,
                                  const ReadLimits& limits) {
    const auto& names = reader.sheet_names();
    auto it = std::find(names.begin(), names.end(), sheet_name);
    if (it != names.end()) {
        SheetBuilder builder(limits.max_cells);
        if (reader.read_sheet(static_cast<std::size_t>(it - names.begin()), builder).ok()) {
            return std::move(builder).finish();
        }
    }
    std::string list;
    for (const auto& name : names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return fail("The workbook has no sheet named \"" + sheet_name + "\". It contains: " + list +
                ".");
}

namespace {

enum class Format { xls, xlsx, xlsb, ods, unknown };

Format format_by_extension(const std::string& path) {
    std::string_view name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return Format::unknown;
    std::string_view ext = name.substr(dot + 1);
    if (ext == "xls" || ext == "xla") return Format::xls;
    if (ext == "xlsx" || ext == "xlsm" || ext == "xlam") return Format::xlsx;
    if (ext == "xlsb") return Format::xlsb;
    if (ext == "ods") return Format::ods;
    return Format::unknown;
}

Result<std::string> read_file(const std::string& path) {
    auto bytes = read_report_bytes(path);
    if (!bytes.ok()) return fail("could not read the file");
    return bytes;
}

Result<std::unique_ptr<WorkbookReader>> open_from_bytes(Format format, const std::string& path,
                                                        std::string& bytes, bool& loaded) {
    const char* prefix = format == Format::xlsx   ? "Xlsx error: "
                         : format == Format::xlsb ? "Xlsb error: "
                                                  : "Ods error: ";
    if (!loaded) {
        auto file = read_file(path);
        if (!file.ok()) return fail(prefix + file.error());
        bytes = std::move(file.value());
        loaded = true;
    }
    if (format == Format::xlsx) return open_xlsx(bytes);
    if (format == Format::xlsb) return open_xlsb(bytes);
    return open_ods(bytes);
}

}  // namespace

Result<TextGrid> read_sheet_rows(const std::string& path, const std::string& sheet_name) {
    // A pipe or a device would block, or never end, in whichever format reader tried it first.
    if (auto file = open_report_file(path); file.ok()) {
        ::close(*file);
    } else if (file.error() == kNotRegularFile) {
        return fail("Could not open " + path + " as a spreadsheet: " + file.error());
    }
    const Format format = format_by_extension(path);
    std::string bytes;
    bool loaded = false;
    Result<std::unique_ptr<WorkbookReader>> reader = fail("Cannot detect file format");
    if (format == Format::xls) {
        reader = open_xls(path);
    } else if (format != Format::unknown) {
        reader = open_from_bytes(format, path, bytes, loaded);
    } else {
        bool opened = false;
        if (auto xls = open_xls(path); xls.ok()) {
            reader = std::move(xls);
            opened = true;
        }
        for (Format f : {Format::xlsx, Format::xlsb, Format::ods}) {
            if (opened) break;
            if (auto r = open_from_bytes(f, path, bytes, loaded); r.ok()) {
                reader = std::move(r);
                opened = true;
            }
        }
        if (!opened) reader = fail("Cannot detect file format");
    }
    if (!reader.ok()) {
        return fail("Could not open " + path + " as a spreadsheet: " + reader.error());
    }
    return read_named_sheet(*reader.value(), sheet_name);
}

}  // namespace zt
