/*
 * Tests `write_text_file`, both called directly and through `dispatch_command`. It writes a UTF-8
 * byte order mark followed by the contents unchanged. It reports a failure as "Could not write
 * <path>: <system message> (os error N)". When it replaces a file, the tests expect the old bytes
 * and permission bits to survive any failure and no stray names to appear beside the file. Writes
 * through symbolic links land on the file the link leads to. Cases that need a file-size limit or
 * a private mount run inside `run_in_child`, so those changes stay out of the test process, and
 * cases whose outcome depends on root privileges are skipped by effective uid.
 */
#include "lib/write_text_file.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "lib/dispatcher.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

// A fresh directory for each case, removed with its contents on scope exit, so no case can see
// another case's files.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zt-write-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Reads in binary mode so that \r\n and the byte order mark come back byte for byte.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names directly inside `dir`, without recursing. Comparing these sets shows that no temporary or
// partial file was left next to the target.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Permission bits of `p`, or 0 when `stat` fails. Since `stat` follows links, a symbolic link
// reports its target's mode.
mode_t mode_of(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(WriteTextFile, WritesTheByteOrderMarkThenTheContentsUnchanged) {
    struct Case {
        std::string before;  // what the file held, "" for no file
        std::string contents;
        std::string expected;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // The byte order mark is added even to empty contents, and it is not skipped when the contents
    // already start with one, which gives two marks. A 10000-byte old file must leave none of its
    // z's behind.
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
        // The temporary stream writes the old bytes and closes at the end of the statement, before
        // `write_text_file` runs.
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
    // A FIFO with no reader; the expected ENXIO (os error 6) is what a non-blocking open for
    // writing returns in that state.
    ASSERT_EQ(mkfifo(unread_pipe.c_str(), 0600), 0);
    const std::string loop = (dir.path / "loop.csv").string();
    // A link that names itself, so resolving it fails with ELOOP (os error 40).
    fs::create_symlink("loop.csv", loop);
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
        {loop, "Could not write " + loop + ": Too many levels of symbolic links (os error 40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto written = write_text_file(c.path, "x");
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), c.expected);
    }
    // None of the failures created anything: the missing folder stays missing, and only the pipe
    // and the link remain.
    EXPECT_FALSE(fs::exists(dir.path / "no-such-folder"));
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"loop.csv", "pipe.csv"}));
}

TEST(WriteTextFile, WriteCutShortByTheFileSizeLimitLeavesTheOldFileAsItWas) {
    const std::string old_bytes = kBom + "sku,profit\r\n" + std::string(3000, 'o');
    // The limit is 16 KiB and the contents are 64 KiB, so the write is cut off partway.
    constexpr rlim_t kLimit = 16 << 10;
    const std::string contents(64 << 10, 'n');
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "no file yet");
        TempDir dir;
        const fs::path file = dir.path / "report.csv";
        if (replacing) {
            std::ofstream(file, std::ios::binary) << old_bytes;
            // Mode 0640 is set so the test can show the old file's bits survive the failed
            // replace.
            fs::permissions(file,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        // The signal handling and the limit apply only in the child; the child's result comes back
        // as a string.
        const std::string answer = testing::run_in_child([&] {
            // Ignored, the signal no longer ends the process: the write fails with EFBIG.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            // If the limit cannot be set, "no limit" is returned, which cannot match the expected
            // error below.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
            auto written = write_text_file(file.string(), contents);
            return written.ok() ? std::string("written") : written.error();
        });
        EXPECT_EQ(answer, "Could not write " + file.string() + ": File too large (os error 27)");
        if (replacing) {
            // The old bytes, the 0640 mode and the single name must all be intact. When there was
            // no file before, the folder must stay empty.
            EXPECT_TRUE(read_all(file) == old_bytes);
            EXPECT_EQ(mode_of(file), 0640u);
            EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"report.csv"}));
        } else {
            EXPECT_TRUE(fs::is_empty(dir.path));
        }
    }
}

TEST(WriteTextFile, FullDiskLeavesTheOldFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const fs::path file = dir.path / "report.csv";
    const std::string old_bytes = kBom + std::string(20 << 10, 'o');
    const std::string answer = testing::run_in_child([&]() -> std::string {
        // In a mount namespace of the child's own, the small file system ends with it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string("skip: ") + std::strerror(errno);
        }
        std::ofstream(file, std::ios::binary) << old_bytes;
        auto written = write_text_file(file.string(), std::string(100 << 10, 'n'));
        std::string text = written.ok() ? "written" : written.error();
        // The error, whether the old file was kept, and the folder's names are joined into one
        // string so that a single comparison checks all three.
        text += read_all(file) == old_bytes ? "\nold file kept" : "\nold file changed";
        for (const std::string& name : names_in(dir.path)) text += "\n" + name;
        return text;
    });
    // If the mount was not allowed, for example without the needed privilege, the case is skipped
    // rather than failed.
    if (answer.starts_with("skip: ")) GTEST_SKIP() << "no tmpfs: " << answer.substr(6);
    EXPECT_EQ(answer, "Could not write " + file.string() +
                          ": No space left on device (os error 28)\nold file kept\nreport.csv");
}

TEST(WriteTextFile, ReplacedFileKeepsItsPermissionBitsAndNothingIsLeftBeside) {
    for (const mode_t mode : {0600u, 0640u, 0604u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        // For a non-root user, 0444 is refused, as ReadOnlyFileIsRefusedAndLeftAlone shows; root
        // can write it, so that mode is checked only under root.
        if (mode == 0444u && geteuid() != 0) continue;  // refused, as tested above
        TempDir dir;
        const fs::path file = dir.path / "report.csv";
        std::ofstream(file) << "old";
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        auto written = write_text_file(file.string(), "new");
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(read_all(file), kBom + "new");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"report.csv"}));
    }
    // A new file gets what the umask leaves of 0666, as any file the program creates.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    TempDir dir;
    ASSERT_TRUE(write_text_file((dir.path / "new.csv").string(), "x").ok());
    // For example, with a umask of 022 the new file gets 0644.
    EXPECT_EQ(mode_of(dir.path / "new.csv"), 0666u & ~mask);
}

TEST(WriteTextFile, LinkHasTheFileItLeadsToReplaced) {
    struct Case {
        const char* label;
        // A leading '@' in a link's text is replaced by the temp directory's path, which makes the
        // link absolute.
        std::vector<std::pair<std::string, std::string>> links;  // in links/: name, what it holds
        std::string target;                                      // in real/, what is replaced
    };
    const Case cases[] = {
        {"absolute", {{"report.csv", "@/real/report.csv"}}, "report.csv"},
        {"relative", {{"report.csv", "../real/report.csv"}}, "report.csv"},
        {"chain", {{"report.csv", "next.csv"}, {"next.csv", "@/real/report.csv"}}, "report.csv"},
        {"dangling", {{"report.csv", "../real/new.csv"}}, "new.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        fs::create_directories(dir.path / "real");
        fs::create_directories(dir.path / "links");
        std::ofstream(dir.path / "real" / "report.csv") << "old";
        ASSERT_EQ(::chmod((dir.path / "real" / "report.csv").c_str(), 0640), 0);
        std::set<std::string> link_names;
        for (auto [name, text] : c.links) {
            if (text.starts_with('@')) text = dir.path.string() + text.substr(1);
            fs::create_symlink(text, dir.path / "links" / name);
            link_names.insert(name);
        }
        const fs::path through = dir.path / "links" / "report.csv";
        auto written = write_text_file(through.string(), "new");
        ASSERT_TRUE(written.ok()) << written.error();
        // The write reaches the target: the link stays a link and no name is added in links/. In
        // the dangling case, real/new.csv is created beside the untouched report.csv.
        EXPECT_EQ(read_all(dir.path / "real" / c.target), kBom + "new");
        EXPECT_EQ(read_all(through), kBom + "new");
        EXPECT_TRUE(fs::is_symlink(through));
        EXPECT_EQ(names_in(dir.path / "links"), link_names);
        std::set<std::string> real_names{"report.csv", c.target};
        EXPECT_EQ(names_in(dir.path / "real"), real_names);
        // Only a replaced existing file has a mode to keep; a newly created file follows the
        // umask.
        if (c.target == "report.csv") {
            EXPECT_EQ(mode_of(dir.path / "real" / c.target), 0640u);
        }
    }
}

TEST(WriteTextFile, ReadOnlyFileIsRefusedAndLeftAlone) {
    // Root bypasses the permission check, so the refusal can only be seen as another user.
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

TEST(WriteTextFile, FileInAFolderThatCannotTakeANewFileIsRefusedAndLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    // The file could be written in place, but then a failure half-way would lose it.
    TempDir dir;
    const fs::path folder = dir.path / "locked";
    fs::create_directory(folder);
    const fs::path file = folder / "report.csv";
    std::ofstream(file) << "kept";
    // The folder can be listed and entered but takes no new entry, even though the file itself is
    // still writable.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto written = write_text_file(file.string(), "x");
    // Write access is restored before the asserts, so `TempDir` can still remove the folder if an
    // assert returns early.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(),
              "Could not write " + file.string() + ": Permission denied (os error 13)");
    EXPECT_EQ(read_all(file), "kept");
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"report.csv"}));
}

TEST(WriteTextFile, CommandWithoutContentsOpensNothing) {
    TempDir dir;
    fs::path file = dir.path / "report.csv";
    nlohmann::json args = {{"path", file.string()}};
    // The missing key is reported before any file is opened, so `report.csv` must not exist
    // afterwards.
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
    // A successful write answers with the JSON text null.
    EXPECT_EQ(answer->value(), "null");
    EXPECT_EQ(read_all(file),
              "\xEF\xBB\xBF"
              "a");
}

}  // namespace
}  // namespace zt
