// libFuzzer harness: the .xlsx reader over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zt::fuzz::read_every_sheet(zt::open_xlsx(bytes, zt::fuzz::fuzz_limits()));
    return 0;
}
