/*
 * Helpers for the Flipkart tests: fixture paths under the source tree, grids written inline,
 * whole-file byte reads and writes, and a scratch folder per test. ScratchDir::file writes through
 * write_bytes and returns the path, so a test can make input files and read them back with
 * read_bytes.
 */
#pragma once
// Shared by the Flipkart tests: fixture paths, grids written inline, scratch files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "common/text_grid.hpp"

namespace zt::flipkart_test {

namespace fs = std::filesystem;

inline std::string fixture(const std::string& case_name, const std::string& file) {
    return (fs::path(ZT_SOURCE_DIR) / "tests/fixtures/flipkart" / case_name / file).string();
}

inline TextGrid grid(std::initializer_list<std::vector<std::string>> rows) {
    return TextGrid::from_rows(std::vector<std::vector<std::string>>(rows));
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder per test, removed afterwards.
class ScratchDir {
public:
    // The folder name joins suite, test name and process id, so concurrent runs do not share a
    // folder. The constructor reads the current test, so it must run while a test does. Any
    // leftover folder of that name is cleared first.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("zt-flipkart-" + std::string(info->test_suite_name()) + "-" +
                 std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    std::string file(const std::string& name, const std::string& bytes) const {
        const fs::path p = path_ / name;
        write_bytes(p, bytes);
        return p.string();
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace zt::flipkart_test
