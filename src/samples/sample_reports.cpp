#include "samples/sample_reports.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/report_file.hpp"
#include "parser/amazon_report.hpp"

namespace zt {
namespace {

// Closes the descriptor on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string temp_root() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

Error prepare_failure(const std::string& reason) {
    std::string text = "Could not prepare the demo report: ";
    text += reason;
    return fail(std::move(text));
}

// The demo folder, opened: a real folder of this user, private to it.
Result<int> open_demo_folder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return prepare_failure(folder + " is a link, not a folder");
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return prepare_failure(os_error_text(errno));
    Descriptor dir(fd);
    if (::fstat(dir.get(), &info) != 0) return prepare_failure(os_error_text(errno));
    if (info.st_uid != ::geteuid()) return prepare_failure(folder + " belongs to another user");
    if ((info.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0) {
        return prepare_failure(os_error_text(errno));
    }
    return dir.release();
}

}  // namespace

Result<std::string> prepare_demo_folder() {
    std::filesystem::path root = temp_root();
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error) return prepare_failure(os_error_text(error.value()));
    std::string folder = (root / ("zentally-sample-" + std::to_string(::geteuid()))).string();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return prepare_failure(os_error_text(errno));
    }
    auto dir = open_demo_folder(folder);
    if (!dir.ok()) return std::move(dir).take_error();
    ::close(dir.value());
    return folder;
}

Result<MarketplaceReport> parse_sample_reports() {
    auto folder = prepare_demo_folder();
    if (!folder.ok()) return std::move(folder).take_error();
    auto dir = open_demo_folder(folder.value());
    if (!dir.ok()) return std::move(dir).take_error();
    Descriptor dir_fd(dir.value());

    // Names inside the private folder are opened without following links.
    struct Step {
        std::string_view name;
        std::string_view bytes;
        const char* failure;
    };
    const Step steps[] = {
        {sample_orders_name, sample_orders_bytes(), "Could not write the sample orders file: "},
        {sample_payments_name, sample_payments_bytes(),
         "Could not write the sample payments file: "},
    };
    for (const Step& step : steps) {
        std::string name(step.name);
        auto written = write_whole_file_in(dir_fd.get(), name, step.bytes);
        if (!written.ok()) {
            std::string text = step.failure;
            text += written.error();
            return fail(std::move(text));
        }
    }
    const std::filesystem::path base = folder.value();
    return parse_amazon_reports((base / sample_orders_name).string(),
                                (base / sample_payments_name).string());
}

Result<std::vector<std::string>> write_sample_files_to(const std::string& dir) {
    // An empty name would put the files in whatever folder the program was started from.
    if (dir.empty()) return fail("Could not write the sample files: no folder was given");
    const std::filesystem::path base = dir;
    std::vector<std::string> paths;
    for (auto [name, bytes] : {std::pair{sample_orders_name, sample_orders_bytes()},
                               std::pair{sample_payments_name, sample_payments_bytes()}}) {
        std::string path = (base / name).string();
        // A link planted at either name is not written through.
        auto written = write_whole_file_in(AT_FDCWD, path, bytes);
        if (!written.ok()) {
            std::string text = "Could not write ";
            text += path;
            text += ": ";
            text += written.error();
            return fail(std::move(text));
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace zt
