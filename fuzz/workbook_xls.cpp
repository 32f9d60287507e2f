// libFuzzer harness: the .xls reader (FreeXL and our date and cell handling) over arbitrary
// bytes. FreeXL reads only from a path, so each input goes through one scratch file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/zt-fuzz-xls-" + std::to_string(getpid()) +
               ".xls";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zt::fuzz::read_every_sheet(zt::open_xls(path));
    std::remove(path.c_str());
    return 0;
}
