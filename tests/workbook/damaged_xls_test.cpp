// Damaged .xls workbooks (tests/fixtures/workbook/damaged_xls, each one part of a sound file
// broken): each answers what is wrong with it, not an empty sheet list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/report_file.hpp"
#include "common/workbook.hpp"
#include "common/workbook_xls_records.hpp"

namespace zt {
namespace {

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/damaged_xls/" + name;
}

TEST(DamagedXls, TheSoundOriginalReads) {
    auto grid = read_sheet_rows(fixture("sound.xls"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    ASSERT_EQ(grid->row_count(), 3u);
    EXPECT_EQ(grid->row(2)[0], "OD2");
    EXPECT_EQ(grid->row(2)[2], "3");
}

TEST(DamagedXls, AnswerWhatIsWrong) {
    struct Case {
        const char* file;
        const char* detail;  // after "Could not open {} as a spreadsheet: Xls error: "
    };
    const Case cases[] = {
        {"sheet_past_end.xls",
         "the workbook is damaged: the sheet \"Orders\" starts past the end of the Workbook "
         "stream"},
        {"strings_as_continue.xls",
         "the workbook is damaged: the sheet \"Orders\" names shared texts, but the workbook "
         "holds no table of them"},
        {"string_past_table.xls",
         "the workbook is damaged: the sheet \"Orders\" names shared text 1000, but the table "
         "holds 8"},
        {"no_bof.xls",
         "the workbook is damaged: its Workbook stream does not begin with a BOF record"},
        {"workbook_chain_loop.xls",
         "the workbook is damaged: the sectors of its Workbook stream run in a loop"},
        {"difat_loop.xls", "the workbook is damaged: its table of sectors runs in a loop"},
        {"cut_short.xls",
         "the workbook is damaged: its table of sectors points past the end of the file"},
        {"far_cells.xls", "the workbook is too large to read: its sheets span 78643210 cells"},
        {"far_cells_undeclared.xls",
         "the workbook is too large to read: its sheets span 78643210 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixture(c.file);
        auto grid = read_sheet_rows(path, "Orders");
        ASSERT_FALSE(grid.ok());
        EXPECT_EQ(grid.error(),
                  "Could not open " + path + " as a spreadsheet: Xls error: " + c.detail);
    }
}

TEST(DamagedXls, OnlyLoopsAreRefusedBeforeReading) {
    // The rest of the damage only explains why the reader failed: a sheet list that a reader
    // cannot follow to the end may still hold the sheet that is wanted.
    struct Case {
        const char* file;
        bool damaged;
        bool loop;
        std::uint64_t cells;
    };
    const Case cases[] = {
        {"sound.xls", false, false, 3 * 3 + 1},
        {"sheet_past_end.xls", true, false, 0},
        {"workbook_chain_loop.xls", true, true, 0},
        {"far_cells_undeclared.xls", false, false, 5 * 65536 * 240 + 3 * 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = read_report_bytes(fixture(c.file));
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        const XlsCheckup checkup = xls_checkup(*bytes);
        EXPECT_EQ(!checkup.damage.empty(), c.damaged) << checkup.damage;
        EXPECT_EQ(checkup.loop, c.loop);
        EXPECT_EQ(checkup.cells, c.cells);
    }
}

}  // namespace
}  // namespace zt
