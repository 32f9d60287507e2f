// libFuzzer harness: the .xls reader (FreeXL and our date and cell handling) over arbitrary
// bytes. FreeXL reads only from a path, so each input goes through one scratch file. FreeXL runs
// in a child process, whose faults the reader turns into failure texts; the child must not report
// them as the harness's crash, so it drops the fuzzer's death callback.

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet_children = [] {
        pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
        return true;
    }();
    (void)quiet_children;
    // Files FreeXL loops on end at this limit, well inside the fuzzer's own time-out.
    zt::xls_time_limit() = std::chrono::seconds(2);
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
