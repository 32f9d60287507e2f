// Runs parse_amazon_reports once over a report pair and prints, as one line of JSON, the time the
// analysis took (seconds, wall clock, serialising included), the process's peak resident memory
// (bytes) and the size of the answer. bench/amazon/run_bench.py compares it with its peers.
//   bench_amazon_reports ORDERS TRANSACTIONS

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "parser/amazon_report.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_amazon_reports ORDERS TRANSACTIONS\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto report = zt::parse_amazon_reports(argv[1], argv[2]);
    if (!report.ok()) {
        std::fprintf(stderr, "%s\n", report.error().c_str());
        return 1;
    }
    const std::uint64_t orders = report.value().order_counts.total;
    const std::string json = zt::serialize_marketplace_report(std::move(report).value());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"seconds\":%.6f,\"peakBytes\":%lld,\"jsonBytes\":%zu,\"orders\":%llu}\n",
                seconds, static_cast<long long>(usage.ru_maxrss) * 1024, json.size(),
                static_cast<unsigned long long>(orders));
    return 0;
}
