// Reads one sheet with read_sheet_rows and prints, as one JSON line, the seconds it took, the
// process's peak resident memory and the size of the grid's own text.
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
    std::size_t cells = 0, text_bytes = 0, footprint = 0;
    for (const auto& row : grid->rows) {
        footprint += sizeof row + row.capacity() * sizeof(std::string);
        for (const auto& cell : row) {
            ++cells;
            text_bytes += cell.size();
            if (cell.capacity() > 15) footprint += cell.capacity() + 1;  // beyond the inline buffer
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"seconds\": %.3f, \"rows\": %zu, \"cells\": %zu, \"text_bytes\": %zu, "
        "\"grid_bytes\": %zu, \"peak_rss_bytes\": %ld}\n",
        seconds, grid->rows.size(), cells, text_bytes, footprint, usage.ru_maxrss * 1024L);
    return 0;
}
