#pragma once
// Which block parser the CSV reader uses: the AVX2 one when the processor has AVX2, otherwise
// the portable one. Tests switch it to cover both.

namespace zt::detail {

extern bool csv_wide_blocks;

}  // namespace zt::detail
