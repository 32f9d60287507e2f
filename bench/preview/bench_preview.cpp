// Times the two Amazon preview commands over a generated orders report and transaction report
// against `wc -l` over the same files in the same run, and measures the orders preview's peak
// memory at two file sizes (it must not grow with the file).
//
//   bench_preview [--lines N] [--out DIR] [--runs N] [--check]
//
// --lines sets the data lines of each report (1,000,000 by default); the small file of the
// memory comparison has a tenth of them. --check exits 1 when a goal is missed: each preview at
// most 3x `wc -l`, and the orders preview's peak memory on the large file at most 1.25x (plus
// 4 MiB) that on the small one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/amazon/amazon_generator.hpp"
#include "parser/preview.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::uint64_t lines = 1000000;
    std::string out;
    int runs = 3;
    bool check = false;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Pair {
    std::string orders;
    std::string transactions;
};

// Writes the pair once per size; a later run reuses the files.
Pair generate(const std::string& dir, std::uint64_t lines) {
    const std::string stem = dir + "/preview-" + std::to_string(lines);
    Pair pair{stem + "-orders.txt", stem + "-transactions.csv"};
    std::error_code ec;
    if (std::filesystem::exists(pair.orders, ec) &&
        std::filesystem::exists(pair.transactions, ec)) {
        return pair;
    }
    std::printf("generating %llu-line reports in %s\n", static_cast<unsigned long long>(lines),
                dir.c_str());
    std::FILE* orders = std::fopen(pair.orders.c_str(), "wb");
    std::FILE* transactions = std::fopen(pair.transactions.c_str(), "wb");
    if (orders == nullptr || transactions == nullptr) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        std::exit(1);
    }
    zt::bench::GeneratorOptions options;
    options.order_lines = lines;
    options.transaction_rows = lines;
    zt::bench::generate_amazon_reports(options, orders, transactions);
    std::fclose(orders);
    std::fclose(transactions);
    return pair;
}

// Runs a program to completion with its output discarded; answers the seconds taken.
double run_child(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "could not start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = seconds_since(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return seconds;
}

template <class Preview>
double time_preview(Preview preview, const std::string& path, std::uint64_t* rows) {
    const auto start = Clock::now();
    auto answer = preview(path);
    const double seconds = seconds_since(start);
    if (!answer.ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), answer.error().c_str());
        std::exit(1);
    }
    *rows = answer->rows;
    return seconds;
}

struct Timing {
    double wc = 1e300;
    double preview = 1e300;
    std::uint64_t rows = 0;
};

template <class Preview>
Timing race(Preview preview, const std::string& path, int runs) {
    run_child({"wc", "-l", path});  // into the page cache for both
    Timing t;
    for (int i = 0; i < runs; ++i) {
        t.wc = std::min(t.wc, run_child({"wc", "-l", path}));
        t.preview = std::min(t.preview, time_preview(preview, path, &t.rows));
    }
    return t;
}

// VmHWM of this process: the high-water mark of its own address space since exec.
long peak_resident_kib() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

// Runs this program's memory child on one file and answers the peak it reports.
long child_peak_kib(const std::string& self, const std::string& mode, const std::string& path) {
    const std::string command = "'" + self + "' " + mode + " '" + path + "'";
    std::FILE* child = popen(command.c_str(), "r");
    long kib = -1;
    if (child == nullptr || std::fscanf(child, "%ld", &kib) != 1 || pclose(child) != 0) {
        std::fprintf(stderr, "the memory child failed on %s\n", path.c_str());
        std::exit(1);
    }
    return kib;
}

zt::Result<zt::ReportPreview> orders_preview(const std::string& path) {
    return zt::preview_orders_file(path);
}

zt::Result<zt::ReportPreview> transactions_preview(const std::string& path) {
    return zt::preview_transactions_file(path);
}

}  // namespace

int main(int argc, char** argv) {
    // A child that runs one preview and prints its peak resident memory in KiB.
    if (argc == 3 && (std::string_view(argv[1]) == "--child-orders-preview" ||
                      std::string_view(argv[1]) == "--child-transactions-preview")) {
        auto answer = std::string_view(argv[1]) == "--child-orders-preview"
                          ? zt::preview_orders_file(argv[2])
                          : zt::preview_transactions_file(argv[2]);
        if (!answer.ok()) {
            std::fprintf(stderr, "%s\n", answer.error().c_str());
            return 1;
        }
        std::printf("%ld\n", peak_resident_kib());
        return 0;
    }

    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--lines") {
            options.lines = std::max<std::uint64_t>(10, std::stoull(value()));
        } else if (arg == "--out") {
            options.out = value();
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::stoi(value()));
        } else if (arg == "--check") {
            options.check = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_preview [--lines N] [--out DIR] [--runs N] [--check]\n");
            return 2;
        }
    }
    if (options.out.empty()) {
        options.out = (std::filesystem::temp_directory_path() / "zentally-bench-preview").string();
    }
    std::filesystem::create_directories(options.out);

    const Pair large = generate(options.out, options.lines);
    const Pair small = generate(options.out, options.lines / 10);

    const Timing orders = race(orders_preview, large.orders, options.runs);
    const Timing transactions = race(transactions_preview, large.transactions, options.runs);

    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const long small_kib = child_peak_kib(self, "--child-orders-preview", small.orders);
    const long large_kib = child_peak_kib(self, "--child-orders-preview", large.orders);
    const long small_tx_kib =
        child_peak_kib(self, "--child-transactions-preview", small.transactions);
    const long large_tx_kib =
        child_peak_kib(self, "--child-transactions-preview", large.transactions);

    const auto mb = [](const std::string& path) {
        return static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    };
    const double orders_ratio = orders.preview / orders.wc;
    const double transactions_ratio = transactions.preview / transactions.wc;
    const bool memory_flat =
        static_cast<double>(large_kib) <= 1.25 * static_cast<double>(small_kib) + 4096.0;

    std::printf("orders report       %.1f MB, %llu rows\n", mb(large.orders),
                static_cast<unsigned long long>(orders.rows));
    std::printf("  wc -l             %.3f s\n", orders.wc);
    std::printf("  preview           %.3f s   ratio %.2fx (goal: at most 3.00x)\n", orders.preview,
                orders_ratio);
    std::printf("transaction report  %.1f MB, %llu rows\n", mb(large.transactions),
                static_cast<unsigned long long>(transactions.rows));
    std::printf("  wc -l             %.3f s\n", transactions.wc);
    std::printf("  preview           %.3f s   ratio %.2fx (goal: at most 3.00x)\n",
                transactions.preview, transactions_ratio);
    std::printf("orders preview peak memory: %.1f MB file %ld KiB, %.1f MB file %ld KiB (%s)\n",
                mb(small.orders), small_kib, mb(large.orders), large_kib,
                memory_flat ? "flat" : "GROWS WITH THE FILE");
    std::printf("transaction preview peak memory: %.1f MB file %ld KiB, %.1f MB file %ld KiB\n",
                mb(small.transactions), small_tx_kib, mb(large.transactions), large_tx_kib);

    if (!options.check) return 0;
    const bool met = orders_ratio <= 3.0 && transactions_ratio <= 3.0 && memory_flat;
    std::printf("%s\n", met ? "goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}
