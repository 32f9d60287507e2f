// libFuzzer harness: the compound-file and record walk that finds the boolean and error cells of
// a legacy .xls workbook, over arbitrary bytes (FreeXL is not involved, so no child process).

#include "common/workbook_xls_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* sheet : {"Orders", "Sheet1"}) {
        auto cells = zt::xls_boolean_and_error_cells(bytes, sheet);
        (void)cells;
    }
    return 0;
}
