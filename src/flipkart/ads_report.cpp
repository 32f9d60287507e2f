#include "flipkart/ads_report.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "common/csv.hpp"
#include "common/header.hpp"
#include "common/parse.hpp"

namespace zt {
namespace {

// The whole file, or the operating system's text for why it cannot be read. A file larger than
// the memory the process may have is such a failure too, rather than an exception.
Result<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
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

}  // namespace

Result<double> read_flipkart_ads_total(std::string_view bytes) {
    CsvReader reader(bytes);
    CsvRecord record;
    auto header = reader.next(record);
    if (!header.ok()) return std::move(header).take_error();
    HeaderIndex index;
    if (*header) index = header_index(std::span<const std::string_view>(record.fields));
    std::optional<std::size_t> column = find_column(index, "ad spends");
    if (!column) column = find_column(index, "ad spend");
    if (!column) {
        return fail(
            "This does not look like a Flipkart ads report — it has no \"Ad spends\" column.");
    }

    double total = 0.0;
    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        if (*column < record.size()) total += std::fabs(parse_amount(record[*column]));
    }
    return total;
}

Result<double> flipkart_ad_spend(const std::optional<std::string>& path) {
    if (!path) return 0.0;
    auto bytes = read_whole_file(*path);
    if (!bytes.ok()) return fail("Could not read the ads report: " + bytes.error());
    auto total = read_flipkart_ads_total(*bytes);
    if (!total.ok()) return fail("Failed to parse the ads report: " + total.error());
    return *total;
}

}  // namespace zt
