#pragma once
// The small interface behind read_sheet_rows: one reader per workbook format, each handing its
// typed cells to a SheetBuilder that keeps only the used rectangle.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/text_grid.hpp"
#include "common/workbook.hpp"

namespace zt {

// Bounds that keep a hostile file from exhausting memory or time. The defaults are far beyond any
// real report; the fuzzers lower them.
struct ReadLimits {
    std::uint64_t max_member_bytes = std::uint64_t{1} << 30;  // inflated size of one zip member
    std::uint64_t max_cells = std::uint64_t{1} << 26;         // cells with a value in one sheet
};

inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

// Collects the cells that hold a value, row by row, and cuts them to the used rectangle. Cells may
// arrive in any order, though sheet order is the fast path. finish() gives every row the
// rectangle's width unless the rectangle is mostly empty (a stray cell far from the rest); then a
// row ends at its last value, so that no sheet allocates billions of empty cells.
class SheetBuilder {
public:
    explicit SheetBuilder(std::uint64_t max_cells = ReadLimits{}.max_cells)
        : max_cells_(max_cells) {}

    // False when the position lies outside the sheet's bounds or the cell budget is spent; the
    // reader then stops with its own failure text. Empty cells are ignored.
    bool add(std::uint32_t row, std::uint32_t col, const Cell& cell);
    // Adds a cell whose text is already final (a value, even when empty).
    bool add_text(std::uint32_t row, std::uint32_t col, std::string_view text);
    bool full() const { return cells_ >= max_cells_; }
    // Copies the cells of sheet row `row` (the last row added) into the `count` rows below it.
    bool repeat_row(std::uint32_t row, std::uint64_t count);
    std::uint64_t max_cells() const { return max_cells_; }

    TextGrid finish() &&;

private:
    struct Row {
        std::uint32_t sheet_row;
        std::uint32_t first_col;
        std::vector<std::string> cells;
    };
    Row& row_for(std::uint32_t row);
    std::string* slot(std::uint32_t row, std::uint32_t col);

    std::vector<Row> rows_;
    std::uint32_t min_col_ = UINT32_MAX;
    std::uint32_t max_col_ = 0;
    std::uint64_t cells_ = 0;
    std::uint64_t max_cells_;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // Sheet names in workbook order.
    virtual const std::vector<std::string>& sheet_names() const = 0;
    // Reads sheet `index` of sheet_names(); a failure text begins with the format's name.
    virtual Result<void> read_sheet(std::size_t index, SheetBuilder& out) = 0;
};

// Each opener answers a reader or the format's failure text ("Xlsx error: ..."). A reader views
// `bytes`, which must outlive it.
Result<std::unique_ptr<WorkbookReader>> open_xlsx(std::string_view bytes,
                                                  const ReadLimits& limits = {});
Result<std::unique_ptr<WorkbookReader>> open_xlsb(std::string_view bytes,
                                                  const ReadLimits& limits = {});
Result<std::unique_ptr<WorkbookReader>> open_ods(std::string_view bytes,
                                                 const ReadLimits& limits = {});
Result<std::unique_ptr<WorkbookReader>> open_xls(const std::string& path);

// How long the .xls reader's child process may take before the file counts as damaged (FreeXL
// loops forever on some damaged files). Tests shorten it.
std::chrono::milliseconds& xls_time_limit();

// The error of a cell written as its name ("#N/A", "#DIV/0!", ...).
bool error_from_text(std::string_view text, CellError& out);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

// Reads one sheet of an opened workbook by exact name, with the sheet-list failure text.
Result<TextGrid> read_named_sheet(WorkbookReader& reader, const std::string& sheet_name,
                                  const ReadLimits& limits = {});

}  // namespace zt
