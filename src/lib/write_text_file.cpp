#include "lib/write_text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zt {
namespace {

std::string os_error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

Error write_failure(const std::string& path, const std::string& reason) {
    return fail("Could not write " + path + ": " + reason);
}

}  // namespace

Result<void> write_text_file(const std::string& path, std::string_view contents) {
    std::string buffer;
    buffer.reserve(contents.size() + 3);
    buffer.append("\xEF\xBB\xBF");
    buffer.append(contents);

    // open() would stop at the NUL and write another file than the one named.
    if (path.find('\0') != std::string::npos) {
        return write_failure(path, "file name contained an unexpected NUL byte");
    }
    // Without O_NONBLOCK a named pipe that nobody reads would hold the program here for good;
    // with it, such a pipe fails with ENXIO. Writes then block as usual.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return write_failure(path, os_error_text(errno));
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    std::string_view rest = buffer;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return write_failure(path, os_error_text(error));
        }
        if (written == 0) {
            ::close(fd);
            return write_failure(path, "failed to write whole buffer");
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return {};
}

}  // namespace zt
