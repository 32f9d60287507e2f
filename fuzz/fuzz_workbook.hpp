#pragma once
// Shared by the workbook harnesses: read every sheet of a workbook the way the program does,
// with limits low enough that a fuzz run never spends gigabytes on a legitimately huge sheet.

#include <memory>

#include "common/workbook_reader.hpp"

namespace zt::fuzz {

inline ReadLimits fuzz_limits() {
    ReadLimits limits;
    limits.max_member_bytes = 64u << 20;
    limits.max_cells = 1u << 20;
    return limits;
}

inline void read_every_sheet(Result<std::unique_ptr<WorkbookReader>> reader) {
    if (!reader.ok()) return;
    const auto names = reader.value()->sheet_names();
    for (const auto& name : names) {
        auto grid = read_named_sheet(*reader.value(), name, fuzz_limits());
        (void)grid;
    }
}

}  // namespace zt::fuzz
