// Every way a workbook can fail to open or read answers its exact user text, and odd files that
// do open read to the right grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/workbook.hpp"

namespace zt {
namespace {

// Joins the build-supplied ZT_SOURCE_DIR with the workbook fixture folder, so a case name such as
// "zip_bomb/orders.xlsx" resolves the same from any working directory.
std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/" + name;
}

// One fixture and the reader's own text; open_failure picks which of the two prefixes
// read_sheet_rows wraps around that text.
struct FailureCase {
    const char* file;
    const char* reader_text;   // after "Could not open {} as a spreadsheet: "
    // Defaults to true, so only the malformed XML case, where the file opens but its sheet fails,
    // needs to spell it out.
    bool open_failure = true;  // else after "The sheet "Orders" of {} could not be read: "
};

TEST(WorkbookFailures, AnswerTheExactText) {
    const FailureCase cases[] = {
        {"not_a_workbook/orders.xlsx",
         "Xlsx error: the file is not a readable zip archive: Not a zip archive"},
        {"not_a_workbook/orders.xlsb",
         "Xlsb error: the file is not a readable zip archive: Not a zip archive"},
        {"not_a_workbook/orders.ods",
         "Ods error: the file is not a readable zip archive: Not a zip archive"},
        {"not_a_workbook/orders.xls", "Xls error: the file is not a legacy Excel workbook"},
        {"not_a_workbook/orders.csv", "Cannot detect file format"},
        {"no_such_file.xlsx", "Xlsx error: could not read the file"},
        {"no_such_file.xls", "Xls error: the file does not exist or cannot be read"},
        {"no_such_file", "Cannot detect file format"},
        {"truncated_zip/orders.xlsx",
         "Xlsx error: the file is not a readable zip archive: Not a zip archive"},
        {"zip_bomb/orders.xlsx",
         "Xlsx error: the member xl/worksheets/sheet3.xml declares 4294967280 bytes once "
         "inflated, more than the 1024 MiB this program reads; the file looks damaged"},
        {"encrypted/orders.xlsx",
         "Xlsx error: the workbook is protected with a password; save it without one and try "
         "again"},
        // The sheet exists but cannot be read: the reason, not the sheet list.
        {"malformed_xml/orders.xlsx",
         "Xlsx error: malformed XML in xl/worksheets/sheet3.xml at line 1: mismatched tag.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixture(c.file);
        auto grid = read_sheet_rows(path, "Orders");
        // An ASSERT inside the loop returns from the whole test, so cases after an unexpected
        // success are not checked.
        ASSERT_FALSE(grid.ok());
        // The expected text is built from the same absolute path handed to the reader, so each
        // message must quote that path unchanged.
        const std::string expected =
            c.open_failure
                ? "Could not open " + path + " as a spreadsheet: " + c.reader_text
                : "The sheet \"Orders\" of " + path + " could not be read: " + c.reader_text;
        EXPECT_EQ(grid.error(), expected);
    }
}

// Passes a relative path, not fixture(), so the message must echo it as given rather than an
// absolute form.
TEST(WorkbookFailures, PathIsQuotedExactlyAsPassed) {
    auto grid = read_sheet_rows("tests/fixtures/workbook/not_a_workbook/orders.csv", "Orders");
    ASSERT_FALSE(grid.ok());
    EXPECT_EQ(grid.error(),
              "Could not open tests/fixtures/workbook/not_a_workbook/orders.csv as a "
              "spreadsheet: Cannot detect file format");
}

TEST(WorkbookDetection, UpperCaseExtensionOpensByTryingEachFormat) {
    auto grid = read_sheet_rows(fixture("upper_case_extension/orders.XLSX"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    ASSERT_EQ(grid->row_count(), 3u);
    EXPECT_EQ(grid->row(0)[0], "SKU-1");
}

// One cell at the top left and one at the far corner make the grid span 1048576 rows by 16384
// columns; the cells between are never stored.
TEST(WorkbookRectangle, StrayCellFarAwaySpansTheRectangleWithoutStoringIt) {
    auto grid = read_sheet_rows(fixture("stray_cell/orders.xlsb"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    ASSERT_EQ(grid->row_count(), 1048576u);
    ASSERT_EQ(grid->width(), 16384u);
    const auto first = grid->row(0);
    // A row view reports the full width even though only its first cell holds text.
    EXPECT_EQ(first.size(), 16384u);
    EXPECT_EQ(first[0], "first");
    EXPECT_EQ(first[1], "");
    EXPECT_EQ(grid->row(1)[0], "");
    const auto last = grid->row(grid->row_count() - 1);
    EXPECT_EQ(last[16383], "far");
    EXPECT_EQ(last[0], "");
    // Index 16384 is one past the width, yet the row answers an empty string instead of failing.
    EXPECT_EQ(last[16384], "");  // past the rectangle
    // 64 << 20 is 64 MiB, far below what about 17 billion stored cells would need, so the grid
    // must be kept sparse.
    EXPECT_LT(grid->memory_bytes(), std::uint64_t{64} << 20);
}

}  // namespace
}  // namespace zt
