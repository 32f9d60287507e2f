// Reads one sheet with read_sheet_rows and prints, as one JSON line, the seconds it took, the
// process's peak resident memory (and that of its child processes: the .xls reader's), the
// file's size, the size of the grid's text and the grid's own size in memory.
//   read_workbook <file> <sheet> [--failure-ok]
// With --failure-ok a failure is a JSON line too ({"error": ..., "seconds", the peaks}).

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/workbook.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: read_workbook <file> <sheet> [--failure-ok]\n");
        return 2;
    }
    const bool failure_ok = argc > 3 && std::string(argv[3]) == "--failure-ok";
    const auto start = std::chrono::steady_clock::now();
    auto grid = zt::read_sheet_rows(argv[1], argv[2]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{}, children{};
    getrusage(RUSAGE_SELF, &usage);
    getrusage(RUSAGE_CHILDREN, &children);
    struct stat st {};
    const long long file_bytes = stat(argv[1], &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    if (!grid.ok() && failure_ok) {
        std::string error;
        for (char c : grid.error()) {
            if (c == '"' || c == '\\') error += '\\';
            error += c;
        }
        std::printf(
            "{\"error\": \"%s\", \"seconds\": %.3f, \"file_bytes\": %lld, "
            "\"peak_rss_bytes\": %ld, \"child_peak_rss_bytes\": %ld}\n",
            error.c_str(), seconds, file_bytes, usage.ru_maxrss * 1024L,
            children.ru_maxrss * 1024L);
        return 0;
    }
    if (!grid.ok()) {
        std::fprintf(stderr, "%s\n", grid.error().c_str());
        return 1;
    }
    // The raw text counts every cell whole, also where cells share one text.
    std::size_t cells = 0, text_bytes = 0;
    for (std::size_t r = 0; r < grid->row_count(); ++r) {
        const auto row = grid->row(r);
        cells += row.size();
        row.for_each_stored([&](std::size_t, std::string_view text) { text_bytes += text.size(); });
    }
    const std::size_t footprint = grid->memory_bytes();
    std::printf(
        "{\"seconds\": %.3f, \"rows\": %zu, \"cells\": %zu, \"text_bytes\": %zu, "
        "\"grid_bytes\": %zu, \"file_bytes\": %lld, \"peak_rss_bytes\": %ld, "
        "\"child_peak_rss_bytes\": %ld}\n",
        seconds, grid->row_count(), cells, text_bytes, footprint, file_bytes,
        usage.ru_maxrss * 1024L, children.ru_maxrss * 1024L);
    return 0;
}
