#pragma once
// Shared by the workbook harnesses: read every sheet of a workbook the way the program does,
// with the limits it ships with, so that a file which takes more memory than the fuzzer's
// resident-memory limit allows is a finding rather than a case the harness steps around.

#include <memory>

#include "common/workbook_reader.hpp"

namespace zt::fuzz {

inline ReadLimits fuzz_limits() {
    return ReadLimits{};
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
