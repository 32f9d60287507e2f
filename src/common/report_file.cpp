#include "common/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace zt {

Result<int> open_report_file(const std::string& path) {
    // The path is looked at first, so that a socket (which open refuses with an unhelpful text)
    // and a FIFO are both told apart; a path that cannot be looked at gets open's own text.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return fail(std::string(kNotRegularFile));
    }
    // Without O_NONBLOCK, opening a FIFO that was put in the file's place waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno != 0 ? errno : ENOENT));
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
        return fail(std::strerror(error));
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

Result<std::string> read_report_bytes(const std::string& path) {
    auto opened = open_report_file(path);
    if (!opened.ok()) return std::move(opened).take_error();
    const int fd = *opened;
    int error = 0;
    std::string bytes;
    try {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        }
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    ::close(fd);
    if (error != 0) return fail(std::strerror(error));
    return bytes;
}

}  // namespace zt
