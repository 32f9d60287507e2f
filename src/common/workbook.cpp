/*
 * Turns workbook cells into the texts a TextGrid holds and builds the grid for one named sheet. A
 * format reader feeds cells to SheetBuilder through add, add_text, add_ref and repeat_row. place
 * counts each cell against the cell and text budgets and buffers one sheet row at a time, writing
 * it to the grid when a later row arrives; cells that come out of row order go to late_, and
 * finish re-sorts everything when there are any. read_sheet_rows picks the reader by extension or
 * by trying each format, and each failure reaches the caller as a sentence naming the file or
 * sheet.
 */
#include "common/workbook.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "common/report_file.hpp"
#include "common/text.hpp"
#include "common/workbook_reader.hpp"

namespace zt {

namespace {

// 24 bytes hold any int64 in decimal, which takes at most 20 characters with the sign.
void append_integer(std::string& out, std::int64_t v) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// Integral values under 1e15 print without a fraction (3.0 gives "3"). Other values print in fixed
// notation with the shortest digits that read back to the same double: 0.1 gives "0.1" and 1e20
// gives "100000000000000000000". date_time cells come here with their number.
void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    // The 1e15 bound keeps the cast well inside the int64 range.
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

// The return after the switch covers a CellError value outside the listed cases.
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

// Printable ASCII other than the space, 0x21 to 0x7E.
bool is_ascii_non_space(unsigned char c) {
    return c > 0x20 && c < 0x7F;
}

// Text cells lose leading and trailing Unicode White_Space, so " x" followed by U+00A0 gives "x".
// An empty text goes to trim, which answers it unchanged.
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

// An empty cell adds nothing. Only text cells are trimmed: ISO date-time and duration texts are
// copied unchanged, booleans become "true" or "false", and errors become their short names.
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

// Whole gibibytes read as "GB" and whole mebibytes as "MB"; anything else is given in bytes. For
// example, 2^31 gives "2 GB", 1536 MiB gives "1536 MB" and 1000 gives "1000 bytes".
std::string budget_text(std::uint64_t bytes) {
    if (bytes >= (1u << 30) && bytes % (1u << 30) == 0) return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Describes failure_; Failure::none and any unlisted value fall back to a generic sentence.
std::string SheetBuilder::failure_text() const {
    switch (failure_) {
        case Failure::bounds:
            return "a cell lies outside the sheet's bounds";
        case Failure::cells:
            return "the sheet holds more than " + std::to_string(max_cells_) + " cells";
        case Failure::text:
            return "its cells hold more than " + budget_text(max_text_) + " of text";
        case Failure::none:
            break;
    }
    return "the sheet could not be read";
}

// The store refuses a text when it has no block number left or the text's size does not fit 32
// bits. Both cases are reported as the text failure.
bool SheetBuilder::store(std::string_view text, TextRef& out) {
    if (!grid_.store_.append(text, out)) return fail(Failure::text);
    return true;
}

// scratch_ is reused for every cell, so a conversion stops allocating once the buffer is large
// enough. The converted length is checked against the remaining budget before any bytes are
// stored; place then charges it to the budget.
bool SheetBuilder::store_cell(const Cell& cell, TextRef& out) {
    scratch_.clear();
    append_cell_text(scratch_, cell);
    if (scratch_.size() > max_text_ - text_) return fail(Failure::text);
    return store(scratch_, out);
}

// Empty cells are neither counted nor used to widen the rectangle.
bool SheetBuilder::add(std::uint32_t row, std::uint32_t col, const Cell& cell) {
    if (cell.kind == CellKind::empty) return true;
    TextRef ref;
    return store_cell(cell, ref) && place(row, col, ref);
}

// Stores the text exactly as given, without the trimming a text cell gets.
bool SheetBuilder::add_text(std::uint32_t row, std::uint32_t col, std::string_view text) {
    if (text.size() > max_text_ - text_) return fail(Failure::text);
    TextRef ref;
    return store(text, ref) && place(row, col, ref);
}

// Places a text already in the store, so many cells can share one copy of it. Each placement still
// charges the text's full size to the budget.
bool SheetBuilder::add_ref(std::uint32_t row, std::uint32_t col, TextRef text) {
    return place(row, col, text);
}

// All three checks run before any state changes, so a refused cell leaves the counts and buffers
// as they were. The text budget counts every placed cell's text, whether shared or not.
bool SheetBuilder::place(std::uint32_t row, std::uint32_t col, TextRef text) {
    if (row >= kMaxSheetRows || col >= kMaxSheetColumns) return fail(Failure::bounds);
    if (cells_ >= max_cells_) return fail(Failure::cells);
    if (text.size > max_text_ - text_) return fail(Failure::text);
    ++cells_;
    text_ += text.size;
    min_col_ = std::min(min_col_, col);
    max_col_ = std::max(max_col_, col);
    const Placed placed{row, col, text};
    // A cell of the row being gathered joins pending_. A column at or left of the last one, which
    // includes a repeated position, marks the row for sorting. A cell for an earlier row goes to
    // late_, and a later row first flushes the pending one.
    if (!pending_.empty()) {
        if (row == pending_.front().row) {
            if (col <= pending_.back().col) pending_sorted_ = false;
            pending_.push_back(placed);
            return true;
        }
        if (row < pending_.front().row) {
            late_.push_back(placed);
            return true;
        }
        flush_row();
    }
    // A row at or above the last written one can no longer be appended in order, so its cells wait
    // in late_ until finish.
    if (!sheet_rows_.empty() && row <= sheet_rows_.back()) {
        late_.push_back(placed);
        return true;
    }
    pending_.push_back(placed);
    return true;
}

// Sorts by position and keeps the last cell added at each position.
void SheetBuilder::sort_unique(std::vector<Placed>& cells) {
    // The sort is stable, so cells at one position keep the order they were added in, and the copy
    // loop keeps the last of them. For example, (1,2,"a") then (1,2,"b") leaves "b".
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
            cells[out - 1] = cells[i];
        } else {
            cells[out++] = cells[i];
        }
    }
    cells.resize(out);
}

// pending_ only ever holds cells of one row, so its first cell names that row.
void SheetBuilder::flush_row() {
    if (pending_.empty()) return;
    if (!pending_sorted_) sort_unique(pending_);
    write_row(pending_.front().row, pending_);
    pending_.clear();
    pending_sorted_ = true;
}

// cells must be non-empty, sorted by column and free of repeated columns. Rows must also be
// written in ascending sheet order, which finish relies on.
void SheetBuilder::write_row(std::uint32_t sheet_row, std::vector<Placed>& cells) {
    TextGrid::RowCells row;
    row.start = grid_.cells_.size();
    row.first_col = cells.front().col;
    const std::uint64_t span = std::uint64_t{cells.back().col} - cells.front().col + 1;
    // A dense run costs one 8-byte TextRef per spanned column; the other layout costs a TextRef
    // plus a 4-byte column number per cell. The test 2·span ≤ 3·cells + 16 compares the two, with
    // some slack. Example: 4 cells in columns 10 to 20 give 22 ≤ 28, a run of 11 with 7 empty
    // texts. 4 cells spread over columns 0 to 1000 give 2002 > 28, a cell-and-column list.
    if (2 * span <= 3 * cells.size() + 16) {
        // Close enough together to keep as a run (no larger than a cell-and-column list would
        // be); the gaps hold empty texts.
        row.count = static_cast<std::uint32_t>(span);
        std::uint32_t next = row.first_col;
        for (const Placed& cell : cells) {
            for (; next < cell.col; ++next) grid_.cells_.push_back(TextRef{});
            grid_.cells_.push_back(cell.text);
            ++next;
        }
    } else {
        // Each cell's sheet column is kept in columns_ in the same order as its text, for the
        // binary search in Row::operator[].
        row.columns = grid_.columns_.size();
        row.count = static_cast<std::uint32_t>(cells.size());
        for (const Placed& cell : cells) {
            grid_.cells_.push_back(cell.text);
            grid_.columns_.push_back(cell.col);
        }
    }
    grid_.rows_.push_back(row);
    sheet_rows_.push_back(sheet_row);
}

// Each written row is unpacked back into positioned cells, with the late ones appended after them.
// After the stable sort, a late cell therefore replaces an earlier one at the same position. The
// store is kept, so every reference stays valid. Rows shared through repeat_row come back as
// separate copies of their cells.
void SheetBuilder::rebuild_in_order() {
    std::vector<Placed> all;
    for (std::size_t i = 0; i < grid_.rows_.size(); ++i) {
        const TextGrid::RowCells& row = grid_.rows_[i];
        for (std::uint32_t k = 0; k < row.count; ++k) {
            const std::uint32_t col = row.columns == TextGrid::RowCells::kDense
                                          ? row.first_col + k
                                          : grid_.columns_[row.columns + k];
            all.push_back(Placed{sheet_rows_[i], col, grid_.cells_[row.start + k]});
        }
    }
    all.insert(all.end(), late_.begin(), late_.end());
    late_ = {};
    grid_.cells_ = {};
    grid_.columns_ = {};
    grid_.rows_ = {};
    sheet_rows_ = {};
    sort_unique(all);
    std::vector<Placed> row;
    for (std::size_t i = 0; i < all.size(); ++i) {
        row.push_back(all[i]);
        if (i + 1 == all.size() || all[i + 1].row != all[i].row) {
            write_row(all[i].row, row);
            row.clear();
        }
    }
}

// Copies the last written row into the count rows below it, but only when that row is `row`;
// otherwise, as for a row that had no values, nothing happens. Example: row 5 with count 3 adds
// rows 6, 7 and 8.
bool SheetBuilder::repeat_row(std::uint32_t row, std::uint64_t count) {
    if (count == 0) return true;
    // Flushing first makes a row still waiting in pending_ the last written one.
    flush_row();
    if (sheet_rows_.empty() || sheet_rows_.back() != row) return true;
    // The last copy, row + count, must stay below kMaxSheetRows.
    if (count >= kMaxSheetRows - row) return fail(Failure::bounds);
    const TextGrid::RowCells cells = grid_.rows_.back();
    std::uint64_t bytes = 0;
    for (std::uint32_t k = 0; k < cells.count; ++k) bytes += grid_.cells_[cells.start + k].size;
    // When the copies would pass the cell budget, the cell count is also set to the limit.
    if (cells.count * count > max_cells_ - std::min(cells_, max_cells_)) {
        cells_ = max_cells_;
        return fail(Failure::cells);
    }
    if (bytes * count > max_text_ - text_) return fail(Failure::text);
    // The copies share the row's cells: only the row table grows.
    grid_.rows_.reserve(grid_.rows_.size() + count);
    for (std::uint64_t k = 1; k <= count; ++k) {
        grid_.rows_.push_back(cells);
        sheet_rows_.push_back(row + static_cast<std::uint32_t>(k));
    }
    cells_ += cells.count * count;
    text_ += bytes * count;
    return true;
}

// Consumes the builder and hands over its grid; a builder that placed nothing gives a grid without
// rows.
TextGrid SheetBuilder::finish() && {
    flush_row();
    if (!late_.empty()) rebuild_in_order();
    TextGrid grid = std::move(grid_);
    if (grid.rows_.empty()) return TextGrid{};
    // Rows are written in ascending sheet order, so the first and last give the rectangle's
    // height. Example: sheet rows 3, 4 and 7 give height 5 and are stored at grid rows 0, 1 and 4.
    // The default RowCells at grid rows 2 and 3 hold no cells.
    const std::uint32_t top = sheet_rows_.front();
    const std::size_t height = sheet_rows_.back() - top + 1;
    if (height != grid.rows_.size()) {
        // Rows without values inside the rectangle read as rows of empty texts.
        std::vector<TextGrid::RowCells> rows(height);
        for (std::size_t i = 0; i < sheet_rows_.size(); ++i) {
            rows[sheet_rows_[i] - top] = grid.rows_[i];
        }
        grid.rows_ = std::move(rows);
    }
    sheet_rows_ = {};
    // Row entries keep sheet columns, and Row subtracts min_col_ to give grid columns. The width
    // runs from the leftmost to the rightmost column any cell was placed in.
    grid.min_col_ = min_col_;
    grid.width_ = max_col_ - min_col_ + 1;
    return grid;
}

// Finds the sheet by exact name, taking the first match. When a read fails after the builder
// passed its text budget, the size message replaces the reader's reason. Otherwise the reader's
// reason is quoted, with a period added if it lacks one.
Result<TextGrid> read_named_sheet(WorkbookReader& reader, const std::string& sheet_name,
                                  const ReadLimits& limits, const std::string& path) {
    const auto& names = reader.sheet_names();
    auto it = std::find(names.begin(), names.end(), sheet_name);
    if (it != names.end()) {
        SheetBuilder builder(limits);
        auto read = reader.read_sheet(static_cast<std::size_t>(it - names.begin()), builder);
        if (read.ok()) return std::move(builder).finish();
        const std::string of = path.empty() ? std::string() : " " + path;
        if (builder.over_text_budget()) {
            return fail("The workbook" + of + " is too large to read: its cells hold more than " +
                        budget_text(limits.max_text_bytes) + " of text.");
        }
        std::string reason = read.error();
        if (reason.empty() || reason.back() != '.') reason += '.';
        return fail("The sheet \"" + sheet_name + "\"" + (path.empty() ? "" : " of " + path) +
                    " could not be read: " + reason);
    }
    // For an unknown name, every sheet is listed, separated by commas.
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

// Only the part after the last '/' counts, and the extension is compared case-sensitively. So
// "Book.XLSX" is unknown and goes through the trial of formats.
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

// How a zip-packaged workbook is reached: through the file itself, or, for a compound file (the
// wrapper of a password-protected package), through its bytes, which the openers recognise.
struct ZipSource {
    // Set once the file has been examined, so the trial of several formats reads its first bytes
    // only once.
    bool checked = false;
    bool compound = false;
    // The whole file, read only for a compound file.
    std::string bytes;
};

// A file shorter than eight bytes is not compound. checked is set only on success, so a failed
// check runs again on the next call.
Result<void> check_source(const std::string& path, ZipSource& source) {
    if (source.checked) return {};
    auto file = open_report_file(path);
    if (!file.ok()) return fail("could not read the file");
    char magic[8] = {};
    const ssize_t n = ::read(*file, magic, sizeof magic);
    ::close(*file);
    if (n < 0) return fail("could not read the file");
    source.compound = n == 8 && std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
    // A compound file is read whole into memory and handed to the openers as bytes.
    if (source.compound) {
        auto bytes = read_report_bytes(path);
        if (!bytes.ok()) return fail("could not read the file");
        source.bytes = std::move(bytes.value());
    }
    source.checked = true;
    return {};
}

Result<std::unique_ptr<WorkbookReader>> open_zip_format(Format format, const std::string& path,
                                                        ZipSource& source) {
    // Any format other than xlsx and xlsb gets the ods prefix and opener here.
    const char* prefix = format == Format::xlsx   ? "Xlsx error: "
                         : format == Format::xlsb ? "Xlsb error: "
                                                  : "Ods error: ";
    if (auto checked = check_source(path, source); !checked.ok()) {
        return fail(prefix + checked.error());
    }
    if (source.compound) {
        if (format == Format::xlsx) return open_xlsx(source.bytes);
        if (format == Format::xlsb) return open_xlsb(source.bytes);
        return open_ods(source.bytes);
    }
    if (format == Format::xlsx) return open_xlsx_file(path);
    if (format == Format::xlsb) return open_xlsb_file(path);
    return open_ods_file(path);
}

// The test open only rules out non-regular files and names holding a NUL. Any other open failure
// is left for the format reader to report.
Result<TextGrid> read_sheet(const std::string& path, const std::string& sheet_name) {
    // A pipe or a device would block, or never end, in whichever format reader tried it first;
    // a name cut short at a NUL would be read as another file.
    if (auto file = open_report_file(path); file.ok()) {
        ::close(*file);
    } else if (file.error() == kNotRegularFile || file.error() == kPathHoldsNul) {
        return fail("Could not open " + path + " as a spreadsheet: " + file.error());
    }
    const Format format = format_by_extension(path);
    ZipSource source;
    // Starts as a failure, so each branch either replaces it with a reader or leaves an error to
    // report.
    Result<std::unique_ptr<WorkbookReader>> reader = fail("Cannot detect file format");
    if (format == Format::xls) {
        reader = open_xls(path);
    } else if (format != Format::unknown) {
        reader = open_zip_format(format, path, source);
    } else {
        // For an unknown extension, tries xls, then xlsx, xlsb and ods through one shared
        // ZipSource, and keeps the first that opens. The individual errors are dropped in favour
        // of one generic message.
        bool opened = false;
        if (auto xls = open_xls(path); xls.ok()) {
            reader = std::move(xls);
            opened = true;
        }
        for (Format f : {Format::xlsx, Format::xlsb, Format::ods}) {
            if (opened) break;
            if (auto r = open_zip_format(f, path, source); r.ok()) {
                reader = std::move(r);
                opened = true;
            }
        }
        if (!opened) reader = fail("Cannot detect file format");
    }
    if (!reader.ok()) {
        return fail("Could not open " + path + " as a spreadsheet: " + reader.error());
    }
    // Reads with the default limits.
    return read_named_sheet(*reader.value(), sheet_name, ReadLimits{}, path);
}

}  // namespace

// Only std::bad_alloc is caught; any other exception passes to the caller.
Result<TextGrid> read_sheet_rows(const std::string& path, const std::string& sheet_name) {
    try {
        return read_sheet(path, sheet_name);
    } catch (const std::bad_alloc&) {
        // The budgets keep every file within memory; this is for a machine short of it.
        return fail("The workbook " + path +
                    " is too large to read: there is not enough memory for it.");
    }
}

}  // namespace zt
