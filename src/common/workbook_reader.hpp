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
    // Text of the cells of one sheet, each cell counted whole even where it shares its text.
    std::uint64_t max_text_bytes = std::uint64_t{1} << 30;
};

inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

// Collects the cells that hold a value and cuts them to the used rectangle. Cells may arrive in
// any order, though sheet order (row by row, left to right) is the fast path. A text stored once
// with store() may be placed in many cells with add_ref(): shared strings and repeated cells cost
// one text, however often they appear.
class SheetBuilder {
public:
    explicit SheetBuilder(const ReadLimits& limits = {})
        : max_cells_(limits.max_cells), max_text_(limits.max_text_bytes) {}

    // False when the position lies outside the sheet's bounds or a budget is spent; the reader
    // then stops with failure_text(). Empty cells are ignored.
    bool add(std::uint32_t row, std::uint32_t col, const Cell& cell);
    // Adds a cell whose text is already final (a value, even when empty).
    bool add_text(std::uint32_t row, std::uint32_t col, std::string_view text);
    // Keeps `text` for add_ref; false when the store is full (counted as the text budget).
    bool store(std::string_view text, TextRef& out);
    // Stores cell_text(cell); false as for store().
    bool store_cell(const Cell& cell, TextRef& out);
    // Adds a cell holding a stored text (a value, even when empty).
    bool add_ref(std::uint32_t row, std::uint32_t col, TextRef text);
    // Places the cells of sheet row `row` (the last row added) in the `count` rows below it.
    bool repeat_row(std::uint32_t row, std::uint64_t count);
    // Marks the text budget as spent (for a reader that counts the text itself).
    void exceed_text_budget() { failure_ = Failure::text; }

    bool over_text_budget() const { return failure_ == Failure::text; }
    std::uint64_t max_cells() const { return max_cells_; }
    std::uint64_t max_text_bytes() const { return max_text_; }
    // Why the last add failed, as a reader's detail ("the sheet holds more than 10 cells").
    std::string failure_text() const;

    TextGrid finish() &&;

private:
    enum class Failure : std::uint8_t { none, bounds, cells, text };
    struct Placed {
        std::uint32_t row;
        std::uint32_t col;
        TextRef text;
    };
    bool fail(Failure f) {
        failure_ = f;
        return false;
    }
    bool place(std::uint32_t row, std::uint32_t col, TextRef text);
    void flush_row();
    void write_row(std::uint32_t sheet_row, std::vector<Placed>& cells);
    void rebuild_in_order();
    static void sort_unique(std::vector<Placed>& cells);

    TextGrid grid_;
    std::vector<std::uint32_t> sheet_rows_;  // the sheet row of each entry of grid_.rows_
    std::vector<Placed> pending_;            // the row being read
    bool pending_sorted_ = true;
    std::vector<Placed> late_;  // cells of rows already written, merged in by finish()
    std::string scratch_;
    std::uint32_t min_col_ = UINT32_MAX;
    std::uint32_t max_col_ = 0;
    std::uint64_t cells_ = 0;
    std::uint64_t text_ = 0;
    std::uint64_t max_cells_;
    std::uint64_t max_text_;
    Failure failure_ = Failure::none;
};

// A byte count as the budgets are written in messages: "1 GB", "64 MB", "1500 bytes".
std::string budget_text(std::uint64_t bytes);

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
// The same, reading the file as it goes instead of holding its bytes (not for a compound file,
// which the byte openers recognise as an encrypted package).
Result<std::unique_ptr<WorkbookReader>> open_xlsx_file(const std::string& path,
                                                       const ReadLimits& limits = {});
Result<std::unique_ptr<WorkbookReader>> open_xlsb_file(const std::string& path,
                                                       const ReadLimits& limits = {});
Result<std::unique_ptr<WorkbookReader>> open_ods_file(const std::string& path,
                                                      const ReadLimits& limits = {});

// How long the .xls reader's child process may take at most before the file counts as damaged
// (FreeXL loops forever on some damaged files); a file gets 2 s and 1 s more for each 5 MB of
// it, within this. Tests shorten it.
std::chrono::milliseconds& xls_time_limit();

// The error of a cell written as its name ("#N/A", "#DIV/0!", ...).
bool error_from_text(std::string_view text, CellError& out);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

// Reads one sheet of an opened workbook by exact name. A missing sheet fails with the sheet-list
// text; a sheet that is there but cannot be read fails with a text naming the sheet, the file
// (`path`, when given) and the reason.
Result<TextGrid> read_named_sheet(WorkbookReader& reader, const std::string& sheet_name,
                                  const ReadLimits& limits = {}, const std::string& path = {});

}  // namespace zt
