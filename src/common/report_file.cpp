#include "common/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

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
    if (error != 0) return fail(std::string(read_prefix) + system_error_text(error));
    return {};
}

Result<void> write_and_close(int fd, std::string_view bytes) {
    if (fd < 0) return fail(os_error_text(errno));
    // O_NONBLOCK was only for the open; writes block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return fail(os_error_text(error));
        }
        if (written == 0) {
            ::close(fd);
            return fail("failed to write whole buffer");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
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

Result<void> write_whole_file(const std::string& path, std::string_view bytes) {
    return write_whole(AT_FDCWD, path, bytes, 0);
}

Result<void> write_whole_file_in(int folder_fd, const std::string& name, std::string_view bytes) {
    return write_whole(folder_fd, name, bytes, O_NOFOLLOW);
}

}  // namespace zt
