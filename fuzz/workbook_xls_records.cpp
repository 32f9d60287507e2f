// libFuzzer harness: the compound-file and record walks that find the boolean and error cells of
// a legacy .xls workbook and check its structure, over arbitrary bytes (FreeXL is not involved,
// so no child process).

#include "common/workbook_xls_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto checkup = zt::xls_checkup(bytes);
    (void)checkup;
    for (const char* sheet : {"Orders", "Sheet1"}) {
        auto cells = zt::xls_boolean_and_error_cells(bytes, sheet);
        (void)cells;
    }
    return 0;
}
