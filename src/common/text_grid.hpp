#pragma once
// One workbook sheet as text: the used rectangle (the smallest rectangle holding every cell
// with a value), row by row, each cell as its text. Row 0 and column 0 are the rectangle's
// first row and column, so every position in the grid is relative to the rectangle; an empty
// sheet has no rows.

#include <string>
#include <vector>

namespace zt {

struct TextGrid {
    std::vector<std::vector<std::string>> rows;
};

}  // namespace zt
