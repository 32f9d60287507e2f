// Inputs the fuzzers found crashing or hanging a reader; each must now end in a failure text.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/workbook.hpp"
#include "common/workbook_reader.hpp"
#include "common/workbook_xls_records.hpp"

namespace zt {
namespace {

const std::string kDir = std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/fuzz_regressions/";

// FreeXL loops forever on some damaged files; a short limit keeps these tests quick.
class WorkbookFuzzRegressions : public ::testing::Test {
protected:
    void SetUp() override { xls_time_limit() = std::chrono::seconds(2); }
    void TearDown() override { xls_time_limit() = saved_; }

private:
    std::chrono::milliseconds saved_ = xls_time_limit();
};

TEST_F(WorkbookFuzzRegressions, FreeXlEndlessLoopEndsInAFailure) {
    // FreeXL follows this file's looping chain of sectors forever; the loop is found before.
    const std::string path = kDir + "freexl_endless_loop.xls";
    auto grid = read_sheet_rows(path, "Orders");
    ASSERT_FALSE(grid.ok());
    EXPECT_EQ(grid.error(), "Could not open " + path +
                                " as a spreadsheet: Xls error: the workbook is damaged: its table "
                                "of sectors runs in a loop");
}

TEST_F(WorkbookFuzzRegressions, FreeXlSegfaultEndsInAFailure) {
    // FreeXL itself dies on this file; its child process does, the program does not, and the
    // file's structure tells why.
    const std::string path = kDir + "freexl_segfault.xls";
    auto grid = read_sheet_rows(path, "Orders");
    ASSERT_FALSE(grid.ok());
    EXPECT_EQ(grid.error(), "Could not open " + path +
                                " as a spreadsheet: Xls error: the workbook is damaged: the sheet "
                                "\"Orders\" runs past the end of the Workbook stream");
}

TEST_F(WorkbookFuzzRegressions, EveryKeptInputAnswers) {
    for (const auto& entry : std::filesystem::directory_iterator(kDir)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Run straight, outside the child process, so that the sanitizer build sees any fault.
        for (const auto& placed : xls_boolean_and_error_cells(bytes, "Orders")) {
            EXPECT_NE(placed.cell.kind, CellKind::empty);
        }
        const XlsCheckup checkup = xls_checkup(bytes);
        EXPECT_TRUE(!checkup.loop || !checkup.damage.empty());
        for (const char* sheet : {"Orders", "Sheet1"}) {
            auto grid = read_sheet_rows(entry.path().string(), sheet);
            if (!grid.ok()) {
                EXPECT_FALSE(grid.error().empty());
            }
        }
    }
}

}  // namespace
}  // namespace zt
