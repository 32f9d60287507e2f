#include "lib/write_text_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/dispatcher.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zt-write-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WriteTextFile, WritesTheByteOrderMarkThenTheContentsUnchanged) {
    struct Case {
        std::string before;  // what the file held, "" for no file
        std::string contents;
        std::string expected;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"", "", bom},
        {"", "a,b\r\nc,d\n", bom + "a,b\r\nc,d\n"},
        {"",
         "\xE2\x82\xB9"
         "1,234.50 \xE2\x88\x92",
         bom + "\xE2\x82\xB9"
               "1,234.50 \xE2\x88\x92"},
        {"", bom + "x", bom + bom + "x"},
        {std::string(10000, 'z'), "", bom},
        {std::string(10000, 'z'), "short", bom + "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        TempDir dir;
        fs::path file = dir.path / "report.csv";
        if (!c.before.empty()) std::ofstream(file, std::ios::binary) << c.before;
        auto written = write_text_file(file.string(), c.contents);
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(read_all(file), c.expected);
    }
}

TEST(WriteTextFile, FailuresNameThePathAndTheSystemError) {
    TempDir dir;
    const std::string missing = (dir.path / "no-such-folder" / "report.csv").string();
    const std::string folder = dir.path.string();
    // Cut at the NUL, this would name another file.
    const std::string with_nul = (dir.path / "report.csv").string() + std::string(1, '\0') + ".bak";
    const std::string unread_pipe = (dir.path / "pipe.csv").string();
    ASSERT_EQ(mkfifo(unread_pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {missing, "Could not write " + missing + ": No such file or directory (os error 2)"},
        {folder, "Could not write " + folder + ": Is a directory (os error 21)"},
        {"", "Could not write : No such file or directory (os error 2)"},
        {"/dev/full", "Could not write /dev/full: No space left on device (os error 28)"},
        {with_nul, "Could not write " + with_nul + ": file name contained an unexpected NUL byte"},
        // Nobody reads it: refused at once instead of waiting for a reader.
        {unread_pipe,
         "Could not write " + unread_pipe + ": No such device or address (os error 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto written = write_text_file(c.path, "x");
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), c.expected);
    }
    EXPECT_FALSE(fs::exists(dir.path / "no-such-folder"));
    EXPECT_FALSE(fs::exists(dir.path / "report.csv"));
}

TEST(WriteTextFile, ReadOnlyFileIsRefusedAndLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    fs::path file = dir.path / "locked.csv";
    std::ofstream(file) << "kept";
    fs::permissions(file, fs::perms::owner_read);
    auto written = write_text_file(file.string(), "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(),
              "Could not write " + file.string() + ": Permission denied (os error 13)");
    EXPECT_EQ(read_all(file), "kept");
}

TEST(WriteTextFile, CommandWithoutContentsOpensNothing) {
    TempDir dir;
    fs::path file = dir.path / "report.csv";
    nlohmann::json args = {{"path", file.string()}};
    auto answer = dispatch_command(CommandRequest{"write_text_file", args});
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(),
              "invalid args `contents` for command `write_text_file`: command write_text_file "
              "missing required key contents");
    EXPECT_FALSE(fs::exists(file));

    args["contents"] = "a";
    answer = dispatch_command(CommandRequest{"write_text_file", args});
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->error();
    EXPECT_EQ(answer->value(), "null");
    EXPECT_EQ(read_all(file),
              "\xEF\xBB\xBF"
              "a");
}

}  // namespace
}  // namespace zt
