/*
 * Tests cell_text, which turns each kind of Cell into text. It also tests SheetBuilder, which
 * gathers cells placed by row and column and enforces sheet bounds and cell and text budgets.
 * SheetBuilder finishes into a TextGrid. The builder tests cover cells out of order, repeated
 * rows, and shared text stored once and referenced many times. They also check the failure text
 * that a refused call leaves behind.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/workbook.hpp"
#include "common/workbook_reader.hpp"

namespace zt {
namespace {

TEST(CellText, EveryKindOfCell) {
    struct Case {
        Cell cell;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Integers print in full, even at the int64 minimum. Doubles print in shortest form without
    // exponent, negative zero prints as 0, and infinities and NaN print by name. Plain text loses
    // leading and trailing whitespace, including no-break and ideographic spaces, but keeps inner
    // spaces. ISO date and duration text is kept as given, serial date-times print as numbers,
    // errors print their enumerator name, and an empty Cell prints nothing.
    const Case cases[] = {
        {integer_cell(42), "42"},
        {integer_cell(-7), "-7"},
        {integer_cell(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {number_cell(42.0), "42"},
        {number_cell(-0.0), "0"},
        {number_cell(2.50), "2.5"},
        {number_cell(1234.5), "1234.5"},
        {number_cell(0.1 + 0.2), "0.30000000000000004"},
        {number_cell(1e15), "1000000000000000"},
        {number_cell(123456789012345.0), "123456789012345"},
        {number_cell(-999999999999999.0), "-999999999999999"},
        {number_cell(1e-7), "0.0000001"},
        {number_cell(1.5e20), "150000000000000000000"},
        {number_cell(inf), "inf"},
        {number_cell(-inf), "-inf"},
        {number_cell(std::nan("")), "NaN"},
        {text_cell(" SKU-1 "), "SKU-1"},
        {text_cell("\u00A0\u3000SKU\u2003-2\t\n"), "SKU\u2003-2"},
        {text_cell("   "), ""},
        {boolean_cell(true), "true"},
        {boolean_cell(false), "false"},
        {date_time_cell(45505), "45505"},
        {date_time_cell(45505.5), "45505.5"},
        {text_cell(" 2024-08-01T10:00:00 ", CellKind::iso_date_time), " 2024-08-01T10:00:00 "},
        {text_cell("PT12H30M", CellKind::iso_duration), "PT12H30M"},
        {error_cell(CellError::div0), "Div0"},
        {error_cell(CellError::na), "NA"},
        {error_cell(CellError::name), "Name"},
        {error_cell(CellError::null), "Null"},
        {error_cell(CellError::num), "Num"},
        {error_cell(CellError::ref), "Ref"},
        {error_cell(CellError::value), "Value"},
        {error_cell(CellError::getting_data), "GettingData"},
        {Cell{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(cell_text(c.cell), c.expected);
    }
}

TEST(CellText, ShortestTextReadsBackTheSameNumber) {
    // The values include the smallest subnormal and the largest finite double. Each must read back
    // exactly through from_chars with no exponent in its text, which means long runs of digits.
    for (double v : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123456.789e-10}) {
        const std::string text = cell_text(number_cell(v));
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v);
    }
}

TEST(SheetBuilder, CutsTheUsedRectangleFromCellsInAnyOrder) {
    // The grid is cut to the smallest rectangle around the cells that hold a value: here rows 2 to
    // 5 and columns 2 to 4. So the 3 added at (5, 4) lands at grid row 3, column 2.
    SheetBuilder b;
    ASSERT_TRUE(b.add(5, 4, integer_cell(3)));
    ASSERT_TRUE(b.add(2, 3, text_cell("b")));
    ASSERT_TRUE(b.add(2, 2, text_cell("a")));
    ASSERT_TRUE(b.add(2, 2, text_cell("a2")));  // a later value for the same cell wins
    ASSERT_TRUE(b.add(3, 9, Cell{}));           // empty cells do not widen the rectangle
    ASSERT_TRUE(b.add(4, 3, text_cell("")));    // an empty text is still a value
    TextGrid grid = std::move(b).finish();
    const std::vector<std::vector<std::string>> expected = {
        {"a2", "b", ""},
        {"", "", ""},
        {"", "", ""},
        {"", "", "3"},
    };
    EXPECT_EQ(grid.to_rows(), expected);
}

TEST(SheetBuilder, RefusesCellsOutsideTheSheetAndPastTheBudget) {
    // kMaxSheetRows and kMaxSheetColumns are one past the last valid index. Adding at either is
    // refused and does not use up the budget of two cells.
    SheetBuilder b(ReadLimits{.max_cells = 2});
    EXPECT_FALSE(b.add(kMaxSheetRows, 0, integer_cell(1)));
    EXPECT_FALSE(b.add(0, kMaxSheetColumns, integer_cell(1)));
    EXPECT_TRUE(b.add(0, 0, integer_cell(1)));
    EXPECT_TRUE(b.add(0, 1, integer_cell(2)));
    EXPECT_FALSE(b.add(0, 2, integer_cell(3)));
    EXPECT_EQ(b.failure_text(), "the sheet holds more than 2 cells");

    SheetBuilder repeated(ReadLimits{.max_cells = 3});
    EXPECT_TRUE(repeated.add(0, 0, integer_cell(1)));
    // Repeating row 0 twice gives three rows of one cell each, which fills a budget of three, so
    // any further repeat is refused.
    EXPECT_TRUE(repeated.repeat_row(0, 2));
    EXPECT_FALSE(repeated.repeat_row(2, 1));
    SheetBuilder bottom;
    // A repeat may reach the last row but not pass it: row kMaxSheetRows - 2 repeated once ends at
    // the last row, while the last row has no room for a repeat.
    EXPECT_TRUE(bottom.add(kMaxSheetRows - 2, 0, integer_cell(1)));
    EXPECT_TRUE(bottom.repeat_row(kMaxSheetRows - 2, 1));
    EXPECT_FALSE(bottom.repeat_row(kMaxSheetRows - 1, 1));
}

TEST(SheetBuilder, SparseRepeatedAndLateRowsReadAtTheirPlaces) {
    SheetBuilder b;
    // store keeps the text once and returns a TextRef that add_ref can place in any number of
    // cells.
    TextRef shared;
    ASSERT_TRUE(b.store("shared", shared));
    ASSERT_TRUE(b.add_ref(1, 0, shared));
    ASSERT_TRUE(b.add_ref(1, kMaxSheetColumns - 1, shared));  // a row as wide as the sheet
    ASSERT_TRUE(b.repeat_row(1, 2));
    // Row 0 arrives after row 1 and its repeats, yet it still ends up first in the grid.
    ASSERT_TRUE(b.add(0, 5000, text_cell("late")));  // a row above the ones already read
    const TextGrid grid = std::move(b).finish();
    ASSERT_EQ(grid.row_count(), 4u);
    ASSERT_EQ(grid.width(), kMaxSheetColumns);
    EXPECT_EQ(grid.row(0)[5000], "late");
    EXPECT_EQ(grid.row(0)[0], "");
    for (std::size_t r = 1; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid.row(r).size(), kMaxSheetColumns);
        EXPECT_EQ(grid.row(r)[0], "shared");
        EXPECT_EQ(grid.row(r)[5000], "");
        EXPECT_EQ(grid.row(r)[kMaxSheetColumns - 1], "shared");
    }
    EXPECT_LT(grid.memory_bytes(), std::uint64_t{2} << 20);
}

TEST(SheetBuilder, SharedTextCountsOncePerCellAgainstTheTextBudget) {
    SheetBuilder b(ReadLimits{.max_text_bytes = 10});
    TextRef text;
    // Storing costs nothing against the budget, while each add_ref counts the six bytes again. The
    // second reference would make 12 of a 10-byte budget, so it is refused.
    ASSERT_TRUE(b.store("123456", text));
    EXPECT_TRUE(b.add_ref(0, 0, text));
    EXPECT_FALSE(b.add_ref(0, 1, text));
    EXPECT_TRUE(b.over_text_budget());
    EXPECT_EQ(b.failure_text(), "its cells hold more than 10 bytes of text");

    SheetBuilder repeated(ReadLimits{.max_text_bytes = 10});
    EXPECT_TRUE(repeated.add_text(0, 0, "12345"));
    // Repeating counts each copy's text as well: three rows of five bytes each exceed the budget
    // of ten.
    EXPECT_FALSE(repeated.repeat_row(0, 2));
    EXPECT_TRUE(repeated.over_text_budget());
}

TEST(SheetBuilder, EmptySheetHasNoRows) {
    // With no cells added there is no rectangle to cut, and the finished grid is empty.
    EXPECT_TRUE(SheetBuilder().finish().empty());
}

}  // namespace
}  // namespace zt
