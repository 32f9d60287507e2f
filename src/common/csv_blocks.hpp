#pragma once
// Which block parser the CSV reader uses: the AVX2 one when the processor has AVX2, otherwise
// the portable one. Tests switch it to cover both, and `csv_byte_wise_only` to read every
// record by the byte-wise rules the block parsers must agree with.

namespace zt::detail {

extern bool csv_wide_blocks;
extern bool csv_byte_wise_only;

}  // namespace zt::detail
