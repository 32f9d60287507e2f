#include "platform/huge_pages.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Run only as the started-again test program below: writes the tunables it was started with and
// its process id.
TEST(HugePages, Probe) {
    const char* out = std::getenv("ZT_HUGE_PAGES_PROBE");
    if (out == nullptr) GTEST_SKIP() << "run only as the started-again program";
    std::ofstream(out) << std::getenv("GLIBC_TUNABLES") << ' ' << getpid();
}

// In a child with `tunables` (or none): start_with_huge_pages on the test program, told to run
// the probe. Answers what was written: "<tunables> <pid>" by the probe, "kept <pid>" when the
// child was not started again; and the child's id.
std::pair<std::string, pid_t> start_in_child(const char* tunables) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("zt-huge-pages-" + std::to_string(getpid()));
    std::filesystem::remove(out);
    const pid_t child = fork();
    if (child == 0) {
        setenv("ZT_HUGE_PAGES_PROBE", out.c_str(), 1);
        if (tunables != nullptr) {
            setenv("GLIBC_TUNABLES", tunables, 1);
        } else {
            unsetenv("GLIBC_TUNABLES");
        }
        std::string self = std::filesystem::read_symlink("/proc/self/exe");
        std::string filter = "--gtest_filter=HugePages.Probe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        zt::platform::start_with_huge_pages(argv);
        std::ofstream(out) << "kept " << getpid();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string text;
    std::getline(std::ifstream(out), text);
    std::filesystem::remove(out);
    return {text, child};
}

TEST(HugePages, StartsAgainWithTheSettingUnlessTheCallerChoseOne) {
    struct Case {
        const char* tunables;
        std::string seen;
    };
    const std::vector<Case> cases{
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tunables != nullptr ? c.tunables : "(none)");
        auto [text, child] = start_in_child(c.tunables);
        // the same process, with its id, started again or not
        EXPECT_EQ(text, c.seen + " " + std::to_string(child));
    }
}

}  // namespace
