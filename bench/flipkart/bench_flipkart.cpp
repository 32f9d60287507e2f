// Times the Flipkart analysis against merely reading its workbooks into grids, over the files
// of gen_flipkart_reports, and prints one JSON line: the best wall-clock and processor seconds
// of the repeats, the process's peak resident memory and what was read.
//   bench_flipkart read|analyse <folder> [repeats = 3]

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/workbook.hpp"
#include "flipkart/flipkart_report.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_flipkart read|analyse <folder> [repeats]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    // Defaults to 3. A non-numeric or non-positive count becomes 1, since std::atoi gives 0 for
    // text that is not a number.
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string orders = folder + "/orders.xlsx";
    const std::vector<std::string> settlements = {folder + "/settlement_1.xlsx",
                                                  folder + "/settlement_2.xlsx",
                                                  folder + "/settlement_3.xlsx"};
    // Processor time of the whole process, all threads included, in seconds.
    auto cpu_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    double best = 1e300;
    double best_cpu = 1e300;
    std::size_t rows = 0;
    std::size_t json_bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_now();
        // rows is reset every repeat, so the printed count is one repeat's, not a running sum.
        if (mode == "read") {
            rows = 0;
            // One grid at a time, as the analysis holds them.
            for (const std::string& path :
                 std::vector<std::string>{orders, settlements[0], settlements[1], settlements[2]}) {
                // Every workbook is read from its sheet named "Orders", settlements included.
                auto grid = zt::read_sheet_rows(path, "Orders");
                if (!grid.ok()) {
                    std::fprintf(stderr, "%s\n", grid.error().c_str());
                    return 1;
                }
                rows += grid->row_count();
            }
        } else if (mode == "analyse") {
            auto report = zt::parse_flipkart_reports(orders, settlements, std::nullopt);
            if (!report.ok()) {
                std::fprintf(stderr, "%s\n", report.error().c_str());
                return 1;
            }
            rows = report->transaction_rows_processed;
            // Serialising happens inside the timed span, so the analysis figure includes producing
            // the JSON text.
            json_bytes = zt::serialize_marketplace_report(std::move(report).value()).size();
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
        // The best wall and processor times are each kept on their own and may come from different
        // repeats.
        best_cpu = std::min(best_cpu, cpu_now() - cpu_start);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"mode\": \"%s\", \"seconds\": %.3f, \"cpu_seconds\": %.3f, \"rows\": %zu, "
        "\"json_bytes\": %zu, \"peak_rss_bytes\": %ld}\n",
        mode.c_str(), best, best_cpu, rows, json_bytes, usage.ru_maxrss * 1024L);
    return 0;
}
