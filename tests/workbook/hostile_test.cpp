// Small files built to exhaust memory: each ends in its own message, or reads, within a fixed
// address-space cap, in a child process so that a reader that dies shows as a failure here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <functional>
#include <string>

#include "common/workbook.hpp"
#include "tests/lib/child_process.hpp"

namespace zt {
namespace {

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/hostile/" + name;
}

// What the child may map beyond what it starts with: room for the text budget (1 GB) once over,
// far from what copying the cells' text would take.
constexpr unsigned long long kCap = 2ull << 30;

// Runs `work` in a child under the address-space cap, or else under a limit of processor
// seconds; answers its text, or how the child ended.
std::string run_in_child(const std::function<std::string()>& work, unsigned cpu_seconds) {
    const std::string answer = testing::run_in_child([&]() -> std::string {
        if (cpu_seconds == 0) {
            testing::cap_address_space(kCap);
        } else {
            const rlimit limit{cpu_seconds, cpu_seconds + 1};
            setrlimit(RLIMIT_CPU, &limit);
        }
        try {
            return work();
        } catch (const std::exception& e) {
            return std::string("threw ") + e.what();
        }
    });
    if (answer == "child ended by signal " + std::to_string(SIGXCPU)) {
        return "the reader took more than " + std::to_string(cpu_seconds) + " s of processor time";
    }
    return answer;
}

std::string run_capped(const std::function<std::string()>& work) {
    return run_in_child(work, 0);
}

std::string grid_text(const TextGrid& grid) {
    std::string out;
    for (std::size_t r = 0; r < grid.row_count(); ++r) {
        const auto row = grid.row(r);
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += '|';
            out += row[c];
        }
        out += '\n';
    }
    return out;
}

class HostileWorkbooks : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's own mappings do not fit an address-space cap";
#endif
    }
};

TEST_F(HostileWorkbooks, TextPastTheBudgetIsRefusedNamingTheFile) {
    for (const char* name : {"shared_string.xlsx", "repeated_cell.ods", "space_runs.ods"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture(name);
        const std::string answer = run_capped([&] {
            auto grid = read_sheet_rows(path, "Orders");
            return grid.ok() ? std::string("read") : grid.error();
        });
        EXPECT_EQ(answer, "The workbook " + path +
                              " is too large to read: its cells hold more than 1 GB of text.");
    }
}

TEST_F(HostileWorkbooks, DamagedXlsAnswersWithinAGigabyte) {
    // A 6 KB file whose table of sectors loops took 3.7 GB before it failed; sheets declaring
    // 1.25 GB of the library's cells were filled in whole.
    struct Case {
        const char* name;
        const char* detail;
    };
    const Case cases[] = {
        {"difat_loop.xls", "the workbook is damaged: its table of sectors runs in a loop"},
        {"far_cells.xls", "the workbook is too large to read: its sheets span 78643210 cells"},
        {"far_cells_undeclared.xls",
         "the workbook is too large to read: its sheets span 78643210 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/damaged_xls/" + c.name;
        const std::string answer = run_capped([&] {
            auto grid = read_sheet_rows(path, "Orders");
            // The reader's own child processes count as well.
            rusage self{}, children{};
            getrusage(RUSAGE_SELF, &self);
            getrusage(RUSAGE_CHILDREN, &children);
            const long peak_kb = std::max(self.ru_maxrss, children.ru_maxrss);
            return (grid.ok() ? std::string("read") : grid.error()) +
                   (peak_kb <= (1L << 20) ? "" : " (peak " + std::to_string(peak_kb) + " KB)");
        });
        EXPECT_EQ(answer, "Could not open " + path + " as a spreadsheet: Xls error: " + c.detail);
    }
}

TEST_F(HostileWorkbooks, RowsSpanningTheSheetStaySparse) {
    struct Case {
        const char* name;
        std::size_t rows;
    };
    for (const Case& c : {Case{"sparse_rows.xlsx", 10000}, Case{"sparse_rows.ods", 1000000}}) {
        SCOPED_TRACE(c.name);
        const std::string answer = run_capped([&] {
            auto grid = read_sheet_rows(fixture(c.name), "Orders");
            if (!grid.ok()) return grid.error();
            const auto last = grid->row(grid->row_count() - 1);
            return std::to_string(grid->row_count()) + " x " + std::to_string(grid->width()) +
                   ": " + std::string(last[0]) + std::string(last[1]) + std::string(last[16383]);
        });
        EXPECT_EQ(answer, std::to_string(c.rows) + " x 16384: az");
    }
}

TEST(HostileWorkbookSheets, TwoHundredThousandSheetsAreLookedUpInLinearTime) {
    // Comparing every sheet with every relationship took minutes here; a linear lookup takes
    // well under a second, so a few seconds of processor time leave room for a slow build.
    for (const char* name : {"orders.xlsx", "orders.xlsb", "orders.ods"}) {
        SCOPED_TRACE(name);
        const std::string path =
            std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/many_sheets/" + name;
        const std::string answer = run_in_child(
            [&] {
                auto grid = read_sheet_rows(path, "Orders");
                return grid.ok() ? grid_text(*grid) : grid.error();
            },
            8);
        EXPECT_EQ(answer, "order id|sku\nOD1|SKU-1\n");
    }
}

TEST(HostileWorkbookText, SheetThatIsNotUtf8NamesTheSheetAndTheReason) {
    const std::string path = fixture("not_utf8.xlsx");
    auto grid = read_sheet_rows(path, "Orders");
    ASSERT_FALSE(grid.ok());
    EXPECT_EQ(grid.error(), "The sheet \"Orders\" of " + path +
                                " could not be read: Xlsx error: malformed XML in "
                                "xl/worksheets/sheet1.xml at line 1: not well-formed (invalid "
                                "token).");
}

}  // namespace
}  // namespace zt
