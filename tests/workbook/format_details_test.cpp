// Details of each format that the shared fixture does not reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/workbook.hpp"

namespace zt {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string fixture(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/workbook/" + name;
}

TEST(OpenXmlSheet, EveryCellTypeAndCellsWithoutReferences) {
    // Prefixed element names, a formula's cached text with an escaped CR, inline runs, an ISO
    // date cell kept as written, a workbook part reached through relative and absolute targets.
    auto grid = read_sheet_rows(fixture("xlsx_cell_kinds/orders.xlsx"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    const Rows expected = {
        {"", "formula\rtext", "inline", "2024-08-01T12:00:00", "false", "Div0", "0", "0.0000001",
         "A&B <shared>"},
        {"45505.5", "", "", "7", "", "", "", "", ""},
    };
    EXPECT_EQ(grid->to_rows(), expected);
}

TEST(OpenDocumentSheet, RepeatsSpansAndParagraphs) {
    // Two empty repeated rows above, a repeated pair of value rows, a covered cell that only
    // holds a place, a note that adds no text, and a million trailing empty rows and columns
    // that are never materialised.
    auto grid = read_sheet_rows(fixture("ods_details/orders.ods"), "Orders");
    ASSERT_TRUE(grid.ok()) << grid.error();
    const std::vector<std::string> row = {"5",    "5",           "a  b\tc\nd\ne", "",
                                          "0.25", "PT12H30M00S", "45505.25",      "kept"};
    EXPECT_EQ(grid->to_rows(), (Rows{row, row}));
}

}  // namespace
}  // namespace zt
