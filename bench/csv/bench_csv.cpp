// Times the streaming CSV reader over a generated report-like file against `wc -l` over the
// same file in the same run, and prints the ratio of the two.
//
//   bench_csv [--size-mb N] [--dir PATH] [--shape transactions|orders] [--runs N] [--chunk-kb N]
//
// Two shapes of file: the transaction report's (comma-separated, every field quoted) and the
// orders report's (tab-separated, nothing quoted); both by default.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.hpp"
#include "parser/amazon_columns.hpp"

// Declares the process environment so that posix_spawnp can pass it on to wc unchanged.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Settings from the command line. size_mb sets the target size of the generated file and is also
// part of its name, so runs with the same size find and reuse the same file.
struct Options {
    std::uint64_t size_mb = 512;
    std::string dir;
    // Number of timed rounds. Each round times wc once and the reader once, and run_shape keeps
    // the lowest figure of each.
    int runs = 3;
    // Multiplied by 1024 in time_reader, so 64 gives a chunk of 65536 bytes.
    std::size_t chunk_kb = 0;  // 0: the reader's default
};

// Rows shaped like the marketplace's transaction report: every field quoted, a date with a
// month name, order ids, SKUs, a free-text description with commas now and then, amounts.
void generate(const std::string& path, std::uint64_t bytes, char d) {
    // Truncating makes a regenerated file start from the header. Binary mode keeps the "\r\n" line
    // ends byte for byte, so the running count in written matches the file's real size.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A fixed seed makes every file of the same size identical, so timings from separate runs read
    // the same bytes.
    std::mt19937_64 random(42);
    const char* types[] = {"Order", "Refund", "Service Fee", "Transfer", "FBA Inventory Fee"};
    const char* descriptions[] = {"Easy Ship Weight Handling Fees",
                                  "Cost of Advertising",
                                  "FBA storage fee",
                                  "Cotton kurta, blue, size M",
                                  "Steel bottle 1L \"Pro\" edition",
                                  "Subscription"};
    // One month name here has four letters, so the date field does not have a fixed width.
    const char* months[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                            "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
    // The first column name is written without a delimiter. The loop below puts the delimiter
    // before each later name, so the header has no trailing delimiter.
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
    // The header and every row end in "\r\n".
    header += "\r\n";
    out << header;
    // Counts bytes written so far, header included. The loop stops at the first row that reaches
    // the target, so the file overshoots by less than one row. A row is far shorter than 4096
    // bytes, so a freshly generated file passes run_shape's reuse check.
    std::uint64_t written = header.size();
    std::string line;
    char number[64];
    while (written < bytes) {
        // The buffer is reused across rows. Clearing it matters because field() uses an empty line
        // to spot the first field, which gets no delimiter.
        line.clear();
        // One 64-bit draw per row. Each field takes a shifted slice of it (r >> 5, r >> 9, ...),
        // and the slices overlap, so the row needs no further draws.
        const auto r = random();
        // Puts a delimiter before every field but the first, wraps the text in quotes and doubles
        // each quote inside it. For example, Steel bottle 1L "Pro" edition becomes "Steel bottle
        // 1L ""Pro"" edition".
        const auto field = [&](const std::string& text) {
            if (!line.empty()) line += d;
            line += '"';
            for (const char c : text) {
                line += c;
                if (c == '"') line += '"';
            }
            line += '"';
        };
        // Formats to two decimals in the shared number buffer, then quotes the result like any
        // other field.
        const auto amount = [&](double v) {
            std::snprintf(number, sizeof number, "%.2f", v);
            field(number);
        };
        // Builds day, month name, year, a 12-hour clock time, AM or PM and UTC. The day is r % 28
        // + 1, so 1 to 28, and the hour is (r >> 9) % 12 + 1, so 1 to 12.
        std::snprintf(number, sizeof number, "%u %s 2026 %u:%02u:%02u %s UTC",
                      static_cast<unsigned>(r % 28 + 1), months[(r >> 5) % 12],
                      static_cast<unsigned>((r >> 9) % 12 + 1),
                      static_cast<unsigned>((r >> 13) % 60), static_cast<unsigned>((r >> 19) % 60),
                      (r >> 25) % 2 ? "AM" : "PM");
        field(number);
        // Settlement ids are 10000000000 plus 0 to 999, so only 1000 distinct ids occur.
        field(std::to_string(10000000000ULL + (r >> 30) % 1000));
        field(types[(r >> 12) % 5]);
        // Builds an order id of the form 40d-ddddddd-ddddddd. The digit after "40" is r % 10, and
        // both seven-digit groups are zero-padded.
        std::snprintf(number, sizeof number, "40%u-%07u-%07u", static_cast<unsigned>(r % 10),
                      static_cast<unsigned>((r >> 8) % 10000000),
                      static_cast<unsigned>((r >> 32) % 10000000));
        field(number);
        // Draws from 5000 distinct SKUs.
        field("SKU-" + std::to_string((r >> 40) % 5000));
        field(descriptions[(r >> 44) % 6]);
        field(std::to_string((r >> 48) % 3 + 1));
        field("amazon.in");
        field("Bengaluru");
        field("KARNATAKA");
        field("5600" + std::to_string((r >> 50) % 90 + 10));
        // Fills the twelve money columns from "product sales" through "other". Each value is (r >>
        // k) % 200000 / 100 - 500, giving -500.00 to 1499.99; a remainder of 123456 gives 734.56.
        for (int k = 0; k < 12; ++k) amount(static_cast<double>((r >> k) % 200000) / 100.0 - 500.0);
        // The "total" column, 0.00 to 8999.99. It is drawn separately, not summed from the twelve
        // columns above.
        amount(static_cast<double>(r % 900000) / 100.0);
        // The top two bits decide the status: "Released" for three of their four values,
        // "Deferred" for the fourth.
        field((r >> 60) % 4 ? "Released" : "Deferred");
        line += "\r\n";
        out << line;
        // The count is updated after the write, which is why the last row may carry the file past
        // the target size.
        written += line.size();
    }
}

// Rows shaped like the marketplace's orders report: tab-separated, nothing quoted, a long product
// name, ISO dates.
void generate_orders(const std::string& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // This shape has its own fixed seed, so its files are also identical from run to run.
    std::mt19937_64 random(7);
    const char* statuses[] = {"Shipped", "Shipped - Delivered to Buyer", "Cancelled", "Pending",
                              "Shipped - Returned to Seller"};
    const char* names[] = {"Handloom Cotton Kurta for Women, Straight Fit, Blue Floral Print",
                           "Stainless Steel Water Bottle 1 Litre, Leak Proof, Silver",
                           "Men's Running Shoes Lightweight Mesh Sports Sneakers - Black/Grey",
                           "Organic Assam Tea 500 g Pack"};
    const char* states[] = {"KARNATAKA", "MAHARASHTRA", "TAMIL NADU", "Delhi", "West Bengal"};
    std::string header;
    // The report's columns up to "is-business-order", the ones each line below fills.
    for (std::string_view name : std::span(zt::kOrdersReportColumns).first(30)) {
        // A tab goes before each name but the first, so the header has no trailing tab.
        if (!header.empty()) header += '\t';
        header += name;
    }
    // This shape ends lines with a bare line feed, unlike the transaction shape's "\r\n".
    header += '\n';
    out << header;
    std::uint64_t written = header.size();
    std::string line;
    char buffer[128];
    while (written < bytes) {
        const auto r = random();
        std::snprintf(buffer, sizeof buffer, "40%u-%07u-%07u", static_cast<unsigned>(r % 10),
                      static_cast<unsigned>((r >> 8) % 10000000),
                      static_cast<unsigned>((r >> 32) % 10000000));
        // The order id starts the line. The "\t\t" that follows leaves the second column empty.
        line = buffer;
        line += "\t\t";
        // The ISO timestamp is written twice, filling two adjacent columns with the same value.
        std::snprintf(buffer, sizeof buffer, "2026-08-%02uT%02u:%02u:%02u+00:00",
                      static_cast<unsigned>(r % 28 + 1), static_cast<unsigned>((r >> 5) % 24),
                      static_cast<unsigned>((r >> 10) % 60), static_cast<unsigned>((r >> 16) % 60));
        line += buffer;
        line += '\t';
        line += buffer;
        line += '\t';
        line += statuses[(r >> 20) % 5];
        // One literal fills several columns at once. Its adjacent tabs are the empty columns.
        line += "\tAmazon\tAmazon.in\t\t\tExpedited\t";
        line += names[(r >> 24) % 4];
        // The number after "B0" is 10000000 plus a remainder below 89999999, so it always has
        // eight digits.
        line += "\tSKU-" + std::to_string((r >> 28) % 5000) + "\tB0" +
                std::to_string(10000000 + (r >> 36) % 89999999) + "\tShipped\t1\tINR\t";
        // Writes eight columns: a whole price from 99 to 3098 with ".00", an amount ending in
        // ".12", then zero amounts and two empty columns.
        std::snprintf(buffer, sizeof buffer, "%u.00\t%u.12\t0.00\t0.00\t\t\t0.00\t0.00\t",
                      static_cast<unsigned>((r >> 40) % 3000 + 99),
                      static_cast<unsigned>((r >> 44) % 300));
        line += buffer;
        line += "BENGALURU\t";
        line += states[(r >> 50) % 5];
        // Closes the row. Counting every tab, each row has 30 fields, one for each of the 30
        // header names.
        line += "\t5600" + std::to_string((r >> 54) % 90 + 10) + "\tIN\t\tfalse\n";
        out << line;
        written += line.size();
    }
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall-clock and processor time (user and system) of one timed step; on a busy machine the
// processor time is the steadier figure.
struct Timing {
    // Starts at 1e300 so that the first std::min in run_shape always takes the first measurement.
    double wall = 1e300;
    double cpu = 1e300;
};

// Adds user and system time. Seconds and microseconds are summed separately, so a microsecond
// total above 1e6 still converts correctly.
double cpu_seconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's own processor time so far. time_reader subtracts two readings to get the reader's
// share.
double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpu_seconds(usage);
}

// Wall time covers the spawn, the run and the wait. Processor time comes from wait4's rusage and
// so counts only the child wc.
Timing time_wc(const std::string& path) {
    const auto start = Clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends wc's standard output to /dev/null so its count does not mix with the benchmark's
    // report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawnp takes an array of non-const char pointers, hence the casts. The array ends in
    // nullptr, as exec-style argument lists must.
    std::vector<char*> argv = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                               const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks wc up on PATH. If it cannot start, the whole benchmark exits.
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "could not start wc\n");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // Reaps the child and fills usage with that child's resource use.
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    // A failed or killed wc, such as one given an unreadable path, ends the benchmark instead of
    // producing a bogus baseline.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "wc -l failed\n");
        std::exit(1);
    }
    return Timing{seconds_since(start), cpu_seconds(usage)};
}

// One reader pass: its timing, the number of records and the total length of all field views.
struct ReaderRun {
    Timing time;
    std::uint64_t records = 0;
    std::uint64_t field_bytes = 0;
};

// The timing includes opening the file, so the reader's setup is charged to it just as wc's
// start-up is charged to wc.
ReaderRun time_reader(const std::string& path, char delimiter, std::size_t chunk_kb) {
    ReaderRun run;
    const auto start = Clock::now();
    const double cpu_start = own_cpu_seconds();
    zt::CsvOptions csv{delimiter};
    // A chunk_kb of 0 leaves chunk_size at the reader's default.
    if (chunk_kb > 0) csv.chunk_size = chunk_kb * 1024;
    auto reader = zt::open_csv_file(path, csv);
    if (!reader.ok()) {
        std::fprintf(stderr, "%s\n", reader.error().c_str());
        std::exit(1);
    }
    zt::CsvRecord record;
    for (;;) {
        // next() fills record. Its result holds true for a record and false at end of input, or an
        // error, which ends the program and reports record.position.record.
        const auto got = reader->next(record);
        if (!got.ok()) {
            std::fprintf(stderr, "record %llu: %s\n",
                         static_cast<unsigned long long>(record.position.record),
                         got.error().c_str());
            std::exit(1);
        }
        if (!got.value()) break;
        ++run.records;
        // Sums the lengths of every field of every record.
        for (const auto field : record.fields) run.field_bytes += field.size();
    }
    run.time = Timing{seconds_since(start), own_cpu_seconds() - cpu_start};
    return run;
}

// Generates (or reuses) one file of a shape and times both readers over it; answers the ratio.
double run_shape(const Options& options, const std::string& shape) {
    const bool orders = shape == "orders";
    const char delimiter = orders ? '\t' : ',';
    // The name is built from the directory, shape and size; with --size-mb 512 and the orders
    // shape it ends in "-orders-512mb.txt".
    std::string file = options.dir + "/zentally-bench-" + shape + "-" +
                       std::to_string(options.size_mb) + "mb." + (orders ? "txt" : "csv");
    // 512 MB gives 536870912 bytes.
    const std::uint64_t bytes = options.size_mb * 1024 * 1024;
    std::error_code ec;
    const auto existing = std::filesystem::file_size(file, ec);
    // Reuses an existing file only if its size is between bytes and bytes + 4096. A missing file
    // (ec set) or one of any other size is generated again.
    if (ec || existing < bytes || existing > bytes + 4096) {
        std::printf("generating %s\n", file.c_str());
        if (orders) {
            generate_orders(file, bytes);
        } else {
            generate(file, bytes, delimiter);
        }
    }
    // Without an error_code, std::filesystem::file_size throws on failure. The measured size, not
    // the target, feeds the MB/s figures.
    const auto size = std::filesystem::file_size(file);

    // This first run's timing is discarded.
    time_wc(file);  // bring the file into the page cache for both
    Timing wc;
    Timing reader;
    std::uint64_t records = 0;
    // wc and the reader alternate within each round, so both see much the same machine state. Wall
    // and processor bests are kept separately and may come from different rounds.
    for (int run = 0; run < options.runs; ++run) {
        const Timing w = time_wc(file);
        wc.wall = std::min(wc.wall, w.wall);
        wc.cpu = std::min(wc.cpu, w.cpu);
        const ReaderRun r = time_reader(file, delimiter, options.chunk_kb);
        reader.wall = std::min(reader.wall, r.time.wall);
        reader.cpu = std::min(reader.cpu, r.time.cpu);
        // Taken from the last round. Every round reads the same file.
        records = r.records;
    }
    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    // Computed from wall times: a reader at 1.2 s against wc at 0.4 s gives 3.00x.
    const double ratio = reader.wall / wc.wall;
    std::printf("%s report shape: %s, %.1f MB, %llu records (best of %d)\n", shape.c_str(),
                file.c_str(), mb, static_cast<unsigned long long>(records), options.runs);
    std::printf("  wc -l       %.3f s wall (%.0f MB/s), %.3f s processor\n", wc.wall, mb / wc.wall,
                wc.cpu);
    std::printf("  csv reader  %.3f s wall (%.0f MB/s), %.3f s processor\n", reader.wall,
                mb / reader.wall, reader.cpu);
    std::printf("  ratio       %.2fx wall, %.2fx processor (goal: at most 2.00x)\n", ratio,
                reader.cpu / wc.cpu);
    return ratio;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Files go to the system temporary directory unless --dir is given.
    options.dir = std::filesystem::temp_directory_path().string();
    // Both shapes run by default. --shape narrows the list to one.
    std::vector<std::string> shapes = {"transactions", "orders"};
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
            // Clamped to at least 1 MB. A value that is not a number makes std::stoull throw,
            // which ends the program.
            options.size_mb = std::max<std::uint64_t>(1, std::stoull(value()));
        } else if (arg == "--dir") {
            options.dir = value();
        } else if (arg == "--shape") {
            const std::string shape = value();
            if (shape != "transactions" && shape != "orders") {
                std::fprintf(stderr, "--shape is transactions or orders\n");
                return 2;
            }
            shapes = {shape};
        } else if (arg == "--chunk-kb") {
            options.chunk_kb = std::stoull(value());
        } else if (arg == "--runs") {
            // Clamped to at least one round, so the bests always hold a real measurement.
            options.runs = std::max(1, std::stoi(value()));
        } else {
            std::fprintf(
                stderr,
                "usage: bench_csv [--size-mb N] [--dir PATH] [--shape transactions|orders] "
                "[--runs N] [--chunk-kb N]\n");
            return 2;
        }
    }
    // Shapes run in order, each generating or reusing its own file.
    for (const auto& shape : shapes) run_shape(options, shape);
    return 0;
}
