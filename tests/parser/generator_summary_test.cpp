// A generated month, hostile content included, read by the whole Amazon analysis: what the
// generator knows it wrote must be what the analysis finds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/amazon/amazon_generator.hpp"
#include "parser/amazon_report.hpp"
#include "parser/orders_report.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Pairs the options for one generator run with the label shown by SCOPED_TRACE.
struct GeneratedPair {
    bench::GeneratorOptions options;
    const char* name;
};

TEST(AmazonGenerator, AnalysisAgreesWithTheGeneratorsSummary) {
    const GeneratedPair runs[] = {
        {{7, 50000, 50000, true}, "hostile, 50,000 lines and rows"},
        {{11, 8000, 9000, false}, "plain, more rows than lines"},
        {{13, 9000, 4000, true}, "hostile, fewer rows than lines"},
        {{17, 20000, 20000, false, 2000}, "plain, a catalogue of 2,000 SKUs"},
    };
    // The process id in the directory name keeps concurrent test processes from sharing the
    // scratch files.
    const fs::path dir =
        fs::temp_directory_path() / ("zt-amazon-generator-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string orders_path = (dir / "orders.txt").string();
    const std::string transactions_path = (dir / "transactions.csv").string();

    // Every run reuses the same two paths; opening them with "wb" truncates the previous run's
    // output.
    for (const GeneratedPair& run : runs) {
        SCOPED_TRACE(run.name);
        std::FILE* orders = std::fopen(orders_path.c_str(), "wb");
        std::FILE* transactions = std::fopen(transactions_path.c_str(), "wb");
        ASSERT_TRUE(orders && transactions);
        const bench::GeneratorSummary s =
            bench::generate_amazon_reports(run.options, orders, transactions);
        // Closing, with its result checked, flushes the generator's buffered output before the
        // parser reads the files.
        ASSERT_EQ(std::fclose(orders), 0);
        ASSERT_EQ(std::fclose(transactions), 0);
        EXPECT_EQ(s.order_lines, run.options.order_lines);
        EXPECT_EQ(s.transaction_rows, run.options.transaction_rows);

        auto parsed = parse_amazon_reports(orders_path, transactions_path);
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        const MarketplaceReport& r = parsed.value();
        // Each figure of the parsed report is matched against the count the generator kept while
        // writing.
        EXPECT_EQ(r.order_counts.total, s.distinct_orders);
        EXPECT_EQ(r.orders_processed, s.counted_orders);
        EXPECT_EQ(r.total_units_sold, s.units_sold);
        EXPECT_EQ(r.order_counts.cancelled, s.cancelled_orders);
        EXPECT_EQ(r.order_counts.returned, s.returned_orders);
        EXPECT_EQ(r.multi_sku_orders.size(), s.multi_sku_orders);
        EXPECT_EQ(r.transaction_rows_processed, s.counted_transaction_rows);
        EXPECT_EQ(r.refunds.refund_count, s.refund_rows);
        EXPECT_EQ(r.orders_month, "2026-08");
        // Only the hostile mode writes unknown columns and charges.
        EXPECT_EQ(r.format_check.clean, !run.options.hostile);
        // Only the last run sets a catalogue size. For 2,000 SKUs the breakdown must hold between
        // 1,900 (2000 * 95 / 100) and 2,000 rows.
        if (run.options.skus > 0) {
            // About five lines a SKU: all but a few of the catalogue sell.
            EXPECT_LE(r.sku_breakdown.size(), run.options.skus);
            EXPECT_GE(r.sku_breakdown.size(), run.options.skus * 95 / 100);
        }

        auto read = read_amazon_orders(orders_path);
        ASSERT_TRUE(read.ok()) << read.error();
        // The reader's rows are compared with the lines the generator counted as kept, not with
        // every line it wrote.
        EXPECT_EQ(read.value().order_rows.size(), s.kept_order_lines);

        // The answer is one JSON document.
        const std::string json = serialize_marketplace_report(std::move(parsed).value());
        EXPECT_TRUE(nlohmann::json::accept(json));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zt
