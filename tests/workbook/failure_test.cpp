// Every way a workbook can fail to open or read answers its exact user text, and odd files that
// do open read to the right grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/workbook.hpp"

namespace zt {
namespace {

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/" + name;
}

struct FailureCase {
    const char* file;
    const char* reader_text;  // after "Could not open {} as a spreadsheet: ", or the whole text
    bool open_failure = true;
};

TEST(WorkbookFailures, AnswerTheExactText) {
    const std::string kSheets =
        "The workbook has no sheet named \"Orders\". It contains: Sheet1, orders, Orders.";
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
        // The sheet exists but cannot be read: the sheet-list text, as for a missing sheet.
        {"malformed_xml/orders.xlsx", kSheets.c_str(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixture(c.file);
        auto grid = read_sheet_rows(path, "Orders");
        ASSERT_FALSE(grid.ok());
        const std::string expected =
            c.open_failure ? "Could not open " + path + " as a spreadsheet: " + c.reader_text
                           : std::string(c.reader_text);
        EXPECT_EQ(grid.error(), expected);
    }
}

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
    ASSERT_EQ(grid->rows.size(), 3u);
    EXPECT_EQ(grid->rows[0][0], "SKU-1");
}

TEST(WorkbookRectangle, StrayCellFarAwayKeepsRowsShort) {
    auto grid = read_sheet_rows(fixture("stray_cell/orders.xlsb"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    ASSERT_EQ(grid->rows.size(), 1048576u);
    EXPECT_EQ(grid->rows.front(), std::vector<std::string>{"first"});
    EXPECT_TRUE(grid->rows[1].empty());
    ASSERT_EQ(grid->rows.back().size(), 16384u);
    EXPECT_EQ(grid->rows.back().back(), "far");
    EXPECT_EQ(grid->rows.back().front(), "");
}

}  // namespace
}  // namespace zt
