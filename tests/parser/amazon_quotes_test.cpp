// Reports whose product names hold double quotes, as Amazon writes them (the quotes as they are)
// beside the same month written well-formed (every quote inside a quoted field doubled): the
// same figures, every order and row kept, and the same preview counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report.hpp"
#include "parser/amazon_report.hpp"
#include "parser/preview.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;

// Builds the path of a file in the amazon_quotes fixture folder through fixture_path, so every
// case in both tests reads from the same folder.
std::string file(const std::string& name) {
    return fixture_path("amazon_quotes/" + name);
}

// Collects each SKU row's product name in breakdown order, so one comparison catches a changed
// name and a reordered breakdown alike.
std::vector<std::string> product_names(const MarketplaceReport& report) {
    std::vector<std::string> names;
    for (const SkuRow& row : report.sku_breakdown) names.push_back(row.product_name.str());
    return names;
}

// The well-formed pair is the reference. It must parse, pass the format check and hold 15 orders
// before any quoted variant is compared with it.
TEST(AmazonQuotes, AsAmazonWritesThemTheWellFormedFigures) {
    auto original = parse_amazon_reports(file("orders.txt"), file("transactions.csv"));
    ASSERT_TRUE(original.ok()) << original.error();
    ASSERT_TRUE(original->format_check.clean);
    ASSERT_EQ(original->order_counts.total, 15u);
    // Serialized once here. Each case's answer must then match this text byte for byte at the end
    // of the loop.
    const std::string original_json = serialize_marketplace_report(MarketplaceReport(*original));

    struct Case {
        std::string orders;
        std::string transactions;
    };
    // Each quoted report is read alongside the well-formed other, then both quoted reports are
    // read together, so a failure points at the report that caused it.
    const std::vector<Case> cases = {
        {"orders-as-amazon-writes.txt", "transactions.csv"},
        {"orders.txt", "transactions-as-amazon-writes.csv"},
        {"orders-as-amazon-writes.txt", "transactions-as-amazon-writes.csv"},
    };
    for (const Case& c : cases) {
        // Names the file pair in any failure message from this iteration.
        SCOPED_TRACE(c.orders + " + " + c.transactions);
        auto read = parse_amazon_reports(file(c.orders), file(c.transactions));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_TRUE(read->format_check.clean);
        EXPECT_EQ(read->order_counts.total, original->order_counts.total);
        EXPECT_EQ(read->order_counts.delivered, original->order_counts.delivered);
        EXPECT_EQ(read->revenue.product_sales, original->revenue.product_sales);
        EXPECT_EQ(read->revenue.gross_revenue, original->revenue.gross_revenue);
        // An ASSERT rather than an EXPECT, because the loop below indexes original's lines with
        // positions taken from read's size.
        ASSERT_EQ(read->fees.lines.size(), original->fees.lines.size());
        for (std::size_t i = 0; i < read->fees.lines.size(); ++i) {
            // Fee lines are compared by position, and a mismatch prints the line's key.
            EXPECT_EQ(read->fees.lines[i].amount, original->fees.lines[i].amount)
                << read->fees.lines[i].key;
        }
        // The names read as written, quotes and all.
        EXPECT_EQ(product_names(*read), product_names(*original));
        // And so the whole answer.
        EXPECT_EQ(serialize_marketplace_report(std::move(read).value()), original_json);
    }
}

// Each quoted file's preview must count the same rows, first and last dates and month as its
// well-formed twin.
TEST(AmazonQuotes, PreviewsCountEveryRow) {
    struct Case {
        std::string original;
        std::string as_amazon;
        bool orders;
    };
    const std::vector<Case> cases = {
        {"orders.txt", "orders-as-amazon-writes.txt", true},
        {"transactions.csv", "transactions-as-amazon-writes.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.as_amazon);
        // Chooses the orders or the transactions previewer from the case's flag, so both files of
        // one case go through the same reader.
        const auto preview = [&](const std::string& name) {
            return c.orders ? preview_orders_file(file(name))
                            : preview_transactions_file(file(name));
        };
        auto original = preview(c.original);
        ASSERT_TRUE(original.ok()) << original.error();
        auto read = preview(c.as_amazon);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->rows, original->rows);
        // Fixed counts, 15 order rows and 16 transaction rows, catch the case where both files
        // lose the same rows and still agree with each other.
        EXPECT_EQ(read->rows, c.orders ? 15u : 16u);
        EXPECT_EQ(read->first_date, original->first_date);
        EXPECT_EQ(read->last_date, original->last_date);
        EXPECT_EQ(read->month, original->month);
    }
}

}  // namespace
}  // namespace zt
