// Reads one sheet with read_sheet_rows and prints, as one JSON line, the seconds it took, the
// process's peak resident memory, the size of the grid's text and the grid's own size in memory.
//   read_workbook <file> <sheet>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/workbook.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: read_workbook <file> <sheet>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto grid = zt::read_sheet_rows(argv[1], argv[2]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"seconds\": %.3f, \"rows\": %zu, \"cells\": %zu, \"text_bytes\": %zu, "
        "\"grid_bytes\": %zu, \"peak_rss_bytes\": %ld}\n",
        seconds, grid->row_count(), cells, text_bytes, footprint, usage.ru_maxrss * 1024L);
    return 0;
}
