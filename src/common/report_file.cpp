#include "common/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/out_of_memory.hpp"

namespace zt {

namespace {

// open() and its kin stop at a NUL: the name would be cut short and another file opened.
bool holds_nul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

// Storage the whole-file read fills: bytes never cleared for FileBytes, or a string.
struct RawStorage {
    std::unique_ptr<char[]> data;

    bool grow(std::size_t capacity, std::size_t kept) {
        try {
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            if (kept > 0) std::memcpy(bigger.get(), data.get(), kept);
            data = std::move(bigger);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    char* begin() { return data.get(); }
};

struct StringStorage {
    std::string data;

    bool grow(std::size_t capacity, std::size_t) {
        try {
            data.resize(capacity);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }
    char* begin() { return data.data(); }
};

// Reads `fd` to its end into `storage`; answers the errno of a failure, or 0 with `size` set.
template <class Storage>
int read_to_end(int fd, Storage& storage, std::size_t& size) {
    std::size_t capacity = 1 << 16;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // One byte more than the size, so that the end is seen without growing.
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    }
    if (!storage.grow(capacity, 0)) return ENOMEM;
    size = 0;
    for (;;) {
        if (size == capacity) {
            if (!storage.grow(capacity * 2, size)) return ENOMEM;
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, storage.begin() + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        size += static_cast<std::size_t>(got);
    }
}

template <class Storage>
Result<void> load(const std::string& path, std::string_view open_prefix,
                  std::string_view read_prefix, Storage& storage, std::size_t& size) {
    auto opened = open_report_file(path);
    if (!opened.ok()) return fail(std::string(open_prefix) + opened.error());
    const int error = read_to_end(*opened, storage, size);
    ::close(*opened);
    if (error == ENOMEM) return fail(std::string(read_prefix) + out_of_memory_reason("file"));
    if (error != 0) return fail(std::string(read_prefix) + system_error_text(error));
    return {};
}

// Writes all of `bytes` to `fd`, which stays open.
Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (written == 0) return fail("failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> write_and_close(int fd, std::string_view bytes) {
    if (fd < 0) return fail(os_error_text(errno));
    // O_NONBLOCK was only for the open; writes block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Result<void> written = write_all(fd, bytes);
    if (!written) {
        ::close(fd);
        return written;
    }
    if (::close(fd) != 0) return fail(os_error_text(errno));
    return {};
}

Result<void> write_whole(int folder_fd, const std::string& path, std::string_view bytes,
                         int extra_flags) {
    if (holds_nul(path)) {
        return fail("file name contained an unexpected NUL byte");
    }
    // Without O_NONBLOCK a named pipe that nobody reads would hold the program here for good;
    // with it, such a pipe fails with ENXIO.
    int fd = -1;
    do {
        fd = ::openat(folder_fd, path.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | extra_flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return write_and_close(fd, bytes);
}

// The file that a link at `path` leads to, link after link (each relative one read from its
// own folder); `path` itself when no link stands there. After 40 links the last is answered,
// and opening it fails as open() would on a loop.
std::string link_target(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) break;
        std::string next(buffer, static_cast<std::size_t>(length));
        if (next.front() != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos) next.insert(0, path, 0, slash + 1);
        }
        path = std::move(next);
    }
    return path;
}

struct PassingFile {
    std::string path;
    int fd;
};

// A new, hidden file beside `name` in `folder` ("" for the working folder, else ending in "/"),
// open for writing.
Result<PassingFile> create_passing_file(const std::string& folder, std::string name, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    // Room for what is added, within the 255 bytes a name may have.
    if (name.size() > 200) name.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + ".part";
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return PassingFile{std::move(path), fd};
        // A name left by an earlier run that ended half-way: take the next one.
        if (errno != EEXIST && errno != EINTR) return fail(os_error_text(errno));
    }
    return fail(os_error_text(EEXIST));
}

// The rename is on disk once its folder is; a failure here no longer loses anything.
void sync_folder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string system_error_text(int error) {
    return std::system_category().message(error);
}

std::string os_error_text(int error) {
    return system_error_text(error) + " (os error " + std::to_string(error) + ")";
}

Result<int> open_report_file(const std::string& path) {
    if (holds_nul(path)) return fail(std::string(kPathHoldsNul));
    // The path is looked at first, so that a socket (which open refuses with an unhelpful text)
    // and a FIFO are both told apart; a path that cannot be looked at gets open's own text.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return fail(std::string(kNotRegularFile));
    }
    // Without O_NONBLOCK, opening a FIFO that was put in the file's place waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(system_error_text(errno != 0 ? errno : ENOENT));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(std::string(kNotRegularFile));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Result<std::FILE*> open_report_stream(const std::string& path) {
    auto fd = open_report_file(path);
    if (!fd.ok()) return std::move(fd).take_error();
    std::FILE* file = ::fdopen(*fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(*fd);
        return fail(system_error_text(error));
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

Result<FileBytes> load_report_bytes(const std::string& path, std::string_view open_prefix,
                                    std::string_view read_prefix) {
    RawStorage storage;
    std::size_t size = 0;
    auto loaded = load(path, open_prefix, read_prefix, storage, size);
    if (!loaded.ok()) return std::move(loaded).take_error();
    return FileBytes(std::move(storage.data), size);
}

Result<std::string> read_report_bytes(const std::string& path, std::string_view open_prefix,
                                      std::string_view read_prefix) {
    StringStorage storage;
    std::size_t size = 0;
    auto loaded = load(path, open_prefix, read_prefix, storage, size);
    if (!loaded.ok()) return std::move(loaded).take_error();
    storage.data.resize(size);
    return std::move(storage.data);
}

Result<void> replace_whole_file(const std::string& path, std::string_view bytes) {
    // Nothing to put a file beside: an empty name, or a folder's. Either fails as it is opened.
    if (holds_nul(path) || path.empty() || path.back() == '/') {
        return write_whole(AT_FDCWD, path, bytes, 0);
    }
    const std::string target = link_target(path);

    // What stands there decides: a file this user may not write is refused as a write in place
    // would be, and a device or a pipe is written in place, as nothing can stand in for it.
    mode_t mode = 0666;  // a new file's, less the umask
    bool replacing = false;
    int fd = -1;
    do {
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return fail(os_error_text(error));
        }
        if (!S_ISREG(info.st_mode)) return write_and_close(fd, bytes);
        ::close(fd);
        mode = info.st_mode & 07777;
        replacing = true;
    } else if (errno != ENOENT) {
        return fail(os_error_text(errno));
    }

    // The passing file stands in the target's own folder, so that the rename stays on one file
    // system and never copies.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    auto passing =
        create_passing_file(folder, target.substr(folder.size()), replacing ? 0600 : 0666);
    if (!passing) return std::move(passing).take_error();
    const auto& [temp, out] = *passing;

    Result<void> done = write_all(out, bytes);
    if (done && replacing && ::fchmod(out, mode) != 0) done = fail(os_error_text(errno));
    // A file system that cannot flush (some FUSE mounts) says so; the bytes were written.
    if (done && ::fsync(out) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        done = fail(os_error_text(errno));
    }
    if (::close(out) != 0 && done) done = fail(os_error_text(errno));
    if (done && ::rename(temp.c_str(), target.c_str()) != 0) done = fail(os_error_text(errno));
    if (!done) {
        ::unlink(temp.c_str());
        return done;
    }
    sync_folder(folder);
    return {};
}

Result<void> write_whole_file_in(int folder_fd, const std::string& name, std::string_view bytes) {
    return write_whole(folder_fd, name, bytes, O_NOFOLLOW);
}

}  // namespace zt
