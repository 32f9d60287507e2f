// Times the streaming CSV reader over a generated report-like file against `wc -l` over the
// same file in the same run, and prints the ratio of the two.
//
//   bench_csv [--size-mb N] [--file PATH] [--delimiter tab|comma] [--runs N] [--chunk-kb N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/csv.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::uint64_t size_mb = 512;
    std::string file;
    char delimiter = ',';
    int runs = 3;
    std::size_t chunk_kb = 0;  // 0: the reader's default
};

// Rows shaped like the marketplace's transaction report: every field quoted, a date with a
// month name, order ids, SKUs, a free-text description with commas now and then, amounts.
void generate(const std::string& path, std::uint64_t bytes, char d) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(42);
    const char* types[] = {"Order", "Refund", "Service Fee", "Transfer", "FBA Inventory Fee"};
    const char* descriptions[] = {"Easy Ship Weight Handling Fees",
                                  "Cost of Advertising",
                                  "FBA storage fee",
                                  "Cotton kurta, blue, size M",
                                  "Steel bottle 1L \"Pro\" edition",
                                  "Subscription"};
    const char* months[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                            "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
    std::string header = "\"date/time\"";
    for (const char* name : {"settlement id",
                             "type",
                             "order id",
                             "sku",
                             "description",
                             "quantity",
                             "marketplace",
                             "order city",
                             "order state",
                             "order postal",
                             "product sales",
                             "shipping credits",
                             "promotional rebates",
                             "total sales tax liable(gst before adjusting tcs)",
                             "tcs-cgst",
                             "tcs-sgst",
                             "tcs-igst",
                             "tds",
                             "selling fees",
                             "fba fees",
                             "other transaction fees",
                             "other",
                             "total",
                             "transaction status"}) {
        header += d;
        header += '"';
        header += name;
        header += '"';
    }
    header += "\r\n";
    out << header;
    std::uint64_t written = header.size();
    std::string line;
    char number[64];
    while (written < bytes) {
        line.clear();
        const auto r = random();
        const auto field = [&](const std::string& text) {
            if (!line.empty()) line += d;
            line += '"';
            for (const char c : text) {
                line += c;
                if (c == '"') line += '"';
            }
            line += '"';
        };
        const auto amount = [&](double v) {
            std::snprintf(number, sizeof number, "%.2f", v);
            field(number);
        };
        std::snprintf(number, sizeof number, "%u %s 2026 %u:%02u:%02u %s UTC",
                      static_cast<unsigned>(r % 28 + 1), months[(r >> 5) % 12],
                      static_cast<unsigned>((r >> 9) % 12 + 1),
                      static_cast<unsigned>((r >> 13) % 60), static_cast<unsigned>((r >> 19) % 60),
                      (r >> 25) % 2 ? "AM" : "PM");
        field(number);
        field(std::to_string(10000000000ULL + (r >> 30) % 1000));
        field(types[(r >> 12) % 5]);
        std::snprintf(number, sizeof number, "40%u-%07u-%07u", static_cast<unsigned>(r % 10),
                      static_cast<unsigned>((r >> 8) % 10000000),
                      static_cast<unsigned>((r >> 32) % 10000000));
        field(number);
        field("SKU-" + std::to_string((r >> 40) % 5000));
        field(descriptions[(r >> 44) % 6]);
        field(std::to_string((r >> 48) % 3 + 1));
        field("amazon.in");
        field("Bengaluru");
        field("KARNATAKA");
        field("5600" + std::to_string((r >> 50) % 90 + 10));
        for (int k = 0; k < 12; ++k) amount(static_cast<double>((r >> k) % 200000) / 100.0 - 500.0);
        amount(static_cast<double>(r % 900000) / 100.0);
        field((r >> 60) % 4 ? "Released" : "Deferred");
        line += "\r\n";
        out << line;
        written += line.size();
    }
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double time_wc(const std::string& path) {
    const auto start = Clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                               const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "could not start wc\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "wc -l failed\n");
        std::exit(1);
    }
    return seconds_since(start);
}

struct ReaderRun {
    double seconds = 0;
    std::uint64_t records = 0;
    std::uint64_t field_bytes = 0;
};

ReaderRun time_reader(const std::string& path, char delimiter, std::size_t chunk_kb) {
    ReaderRun run;
    const auto start = Clock::now();
    zt::CsvOptions csv{delimiter};
    if (chunk_kb > 0) csv.chunk_size = chunk_kb * 1024;
    auto reader = zt::open_csv_file(path, csv);
    if (!reader.ok()) {
        std::fprintf(stderr, "%s\n", reader.error().c_str());
        std::exit(1);
    }
    zt::CsvRecord record;
    for (;;) {
        const auto got = reader->next(record);
        if (!got.ok()) {
            std::fprintf(stderr, "record %llu: %s\n",
                         static_cast<unsigned long long>(record.position.record),
                         got.error().c_str());
            std::exit(1);
        }
        if (!got.value()) break;
        ++run.records;
        for (const auto field : record.fields) run.field_bytes += field.size();
    }
    run.seconds = seconds_since(start);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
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
        if (arg == "--size-mb") {
            options.size_mb = std::stoull(value());
        } else if (arg == "--file") {
            options.file = value();
        } else if (arg == "--delimiter") {
            options.delimiter = value() == "tab" ? '\t' : ',';
        } else if (arg == "--chunk-kb") {
            options.chunk_kb = std::stoull(value());
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::stoi(value()));
        } else {
            std::fprintf(stderr,
                         "usage: bench_csv [--size-mb N] [--file PATH] "
                         "[--delimiter tab|comma] [--runs N] [--chunk-kb N]\n");
            return 2;
        }
    }
    if (options.file.empty()) {
        options.file = (std::filesystem::temp_directory_path() /
                        ("zentally-bench-" + std::to_string(options.size_mb) + "mb.csv"))
                           .string();
    }
    const std::uint64_t bytes = options.size_mb * 1024 * 1024;
    std::error_code ec;
    const auto existing = std::filesystem::file_size(options.file, ec);
    if (ec || existing < bytes || existing > bytes + 4096) {
        std::printf("generating %s (%llu MB)\n", options.file.c_str(),
                    static_cast<unsigned long long>(options.size_mb));
        generate(options.file, bytes, options.delimiter);
    }
    const auto size = std::filesystem::file_size(options.file);

    time_wc(options.file);  // bring the file into the page cache for both
    double best_wc = 1e300;
    ReaderRun best;
    best.seconds = 1e300;
    for (int run = 0; run < options.runs; ++run) {
        best_wc = std::min(best_wc, time_wc(options.file));
        const ReaderRun r = time_reader(options.file, options.delimiter, options.chunk_kb);
        if (r.seconds < best.seconds) best = r;
    }
    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("file        %s, %.1f MB, %llu records\n", options.file.c_str(), mb,
                static_cast<unsigned long long>(best.records));
    std::printf("wc -l       %.3f s (%.0f MB/s)\n", best_wc, mb / best_wc);
    std::printf("csv reader  %.3f s (%.0f MB/s)\n", best.seconds, mb / best.seconds);
    std::printf("ratio       %.2fx (goal: at most 2.00x)\n", best.seconds / best_wc);
    return 0;
}
