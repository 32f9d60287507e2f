#include "platform/huge_pages.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace zt::platform {

void start_with_huge_pages(char** argv) {
    constexpr std::string_view setting = "glibc.malloc.hugetlb";
    const char* current = std::getenv("GLIBC_TUNABLES");
    const bool had_tunables = current != nullptr;
    const std::string before = had_tunables ? current : "";
    std::string tunables = before;
    if (tunables.find(setting) != std::string::npos) return;
    if (!tunables.empty()) tunables += ':';
    tunables += std::string(setting) + "=1";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Still here: run without it, and leave the environment as it was for child processes.
    if (had_tunables) {
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}

}  // namespace zt::platform
