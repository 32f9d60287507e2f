// Runs the Amazon analysis once over a report pair, as parse_amazon_reports does, and prints one
// line of JSON: the whole time (seconds, wall clock, serialising included) and its parts (the
// orders reader, the transaction reader, the reconciliation and breakdowns, the JSON text), the
// process's peak resident memory in bytes and the size of the answer.
// bench/amazon/run_bench.py compares it with its peers.
//   bench_amazon_reports ORDERS TRANSACTIONS [JSON_OUT]
// With JSON_OUT the answer is also written there, so that two builds' answers can be compared.
// It starts as the program's hosts do, with the allocator's transparent huge pages, unless
// GLIBC_TUNABLES already names glibc.malloc.hugetlb (=0 times it without them).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/parse.hpp"
#include "common/report.hpp"
#include "parser/amazon_report.hpp"
#include "platform/huge_pages.hpp"

namespace {

double since(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// The process's resident and peak resident bytes now ("VmRSS" and "VmHWM"), 0 where unknown.
struct Memory {
    long long resident = 0;
    long long peak = 0;
};

Memory memory_now() {
    Memory m;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return m;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        long long kib = 0;
        if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1) m.resident = kib * 1024;
        if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) m.peak = kib * 1024;
    }
    std::fclose(status);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    zt::platform::start_with_huge_pages(argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_amazon_reports ORDERS TRANSACTIONS [JSON_OUT]\n");
        return 2;
    }
    auto mark = std::chrono::steady_clock::now();
    auto orders = zt::read_amazon_orders(argv[1]);
    if (!orders.ok()) {
        std::fprintf(stderr, "%s\n", orders.error().c_str());
        return 1;
    }
    const double orders_seconds = since(mark);
    const Memory after_orders = memory_now();
    zt::TransactionScope scope;
    scope.orders_month = zt::dominant_key(orders.value().month_counts);
    scope.counted_order_ids = &orders.value().counted_order_ids;
    scope.texts = orders.value().texts;
    auto payments = zt::read_amazon_transactions(argv[2], scope);
    if (!payments.ok()) {
        std::fprintf(stderr, "%s\n", payments.error().c_str());
        return 1;
    }
    const double transactions_seconds = since(mark);
    const Memory after_transactions = memory_now();
    zt::MarketplaceReport report =
        zt::assemble_amazon_report(std::move(orders).value(), std::move(payments).value());
    const double analysis_seconds = since(mark);
    // As the command answers it: the text budget checked, then the JSON written.
    auto answer = zt::marketplace_report_json(std::move(report));
    if (!answer.ok()) {
        std::fprintf(stderr, "%s\n", answer.error().c_str());
        return 1;
    }
    const std::string json = std::move(answer).value();
    const double json_seconds = since(mark);

    if (argc == 4) {
        std::FILE* out = std::fopen(argv[3], "wb");
        if (out == nullptr || std::fwrite(json.data(), 1, json.size(), out) != json.size() ||
            std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"seconds\":%.6f,\"ordersReader\":%.6f,\"transactionReader\":%.6f,\"analysis\":%.6f,"
        "\"json\":%.6f,\"peakBytes\":%lld,\"jsonBytes\":%zu,\"ordersPeakBytes\":%lld,"
        "\"ordersHeldBytes\":%lld,\"transactionsPeakBytes\":%lld,\"transactionsHeldBytes\":%lld}\n",
        orders_seconds + transactions_seconds + analysis_seconds + json_seconds, orders_seconds,
        transactions_seconds, analysis_seconds, json_seconds,
        static_cast<long long>(usage.ru_maxrss) * 1024, json.size(), after_orders.peak,
        after_orders.resident, after_transactions.peak, after_transactions.resident);
    return 0;
}
