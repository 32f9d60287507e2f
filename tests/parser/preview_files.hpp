/*
 * Gives each test its own scratch directory under the system temp path, named after the running
 * test, emptied when created and removed when the object is destroyed. write puts bytes into a
 * file there and returns its path, while path only names a file without creating it. fixture_path
 * points into the checked-in parser fixtures, and read_bytes reads a file back whole.
 */
#pragma once
// Scratch files for the Amazon reader tests: each test writes the bytes it reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace zt::testing {

class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "zt_parser_";
        // With no running test the name stays the bare prefix, so every such directory would share
        // one path.
        if (info != nullptr) name += std::string(info->test_suite_name()) + "_" + info->name();
        // A '/' in a suite or test name would otherwise split the name into nested directories.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() / name;
        // Removes anything left from an earlier run of the same test, so every test starts from an
        // empty directory.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        // The error-code overload ignores a failed removal instead of throwing from the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes `bytes` to a new file of that name and answers its path.
    std::string write(std::string_view file_name, std::string_view bytes) const {
        const auto path = dir_ / file_name;
        // Binary mode keeps the bytes as given, which the CR LF and byte-order-mark cases rely on.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::string path(std::string_view file_name) const { return (dir_ / file_name).string(); }

private:
    std::filesystem::path dir_;
};

inline std::string fixture_path(std::string_view relative) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/parser/" + std::string(relative);
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zt::testing
