// Reports as a spreadsheet or a seller's hands leave them: each variant of the resaved_cells
// month gives the original's figures, names the cells it could not read, or is refused naming
// the problem. Also the cell checks behind the readers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/date_time.hpp"
#include "common/report.hpp"
#include "parser/amazon_report.hpp"
#include "parser/unreadable_cells.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;

std::string file(const std::string& name) {
    return fixture_path("resaved_cells/" + name);
}

Result<MarketplaceReport> parse(const std::string& orders, const std::string& transactions) {
    return parse_amazon_reports(file(orders), file(transactions));
}

std::string json_of(MarketplaceReport report) {
    return serialize_marketplace_report(std::move(report));
}

struct Cells {
    std::string report;
    std::string column;
    std::uint64_t cells;
    std::uint64_t first_line;
    std::string first_text;
    bool operator==(const Cells&) const = default;
};

void PrintTo(const Cells& c, std::ostream* os) {
    *os << c.report << "/" << c.column << " " << c.cells << " from line " << c.first_line << " '"
        << c.first_text << "'";
}

std::vector<Cells> cells_of(const FormatCheck& check) {
    std::vector<Cells> out;
    for (const UnreadableValue& v : check.unreadable_values) {
        out.push_back({v.report, v.column, v.cells, v.first_line, v.first_text});
    }
    return out;
}

TEST(ResavedCells, TheOriginalIsCleanAndEveryVariantAnswersAsItShould) {
    auto original = parse("orders.txt", "transactions.csv");
    ASSERT_TRUE(original.ok()) << original.error();
    ASSERT_TRUE(original->format_check.clean);
    ASSERT_TRUE(original->format_check.unreadable_values.empty());
    const std::string original_json = json_of(*original);

    struct Case {
        std::string orders;
        std::string transactions;
        // Empty: the original's answer byte for byte.
        std::vector<Cells> unreadable;
        std::string refusal;
    };
    const std::string kOrders = "orders report";
    const std::string kPayments = "transaction report";
    const std::vector<Case> cases = {
        // Forms read as written: the same figures.
        {"orders-indian-dates.txt", "transactions.csv", {}, ""},
        {"orders-day-first-dates.txt", "transactions.csv", {}, ""},
        {"orders.txt", "transactions-indian-dates.csv", {}, ""},
        // Joined exports and repeated headers that list nothing twice: the same figures.
        {"orders-joined.txt", "transactions.csv", {}, ""},
        {"orders-repeated-header.txt", "transactions.csv", {}, ""},
        {"orders.txt", "transactions-joined.csv", {}, ""},
        {"orders.txt", "transactions-repeated-header.csv", {}, ""},
        // Cells that do not read, named.
        {"orders-rupee-no-break-space.txt",
         "transactions.csv",
         {{kOrders, "item-price", 2, 2, "Rs.\u00A0499.00"}},
         ""},
        {"orders-shortened-skus.txt",
         "transactions.csv",
         {{kOrders, "sku", 2, 3, "8.90123E+12"}},
         ""},
        {"orders-month-first-dates.txt",
         "transactions.csv",
         {{kOrders, "purchase-date", 6, 2, "3/2/2026"}},
         ""},
        {"orders.txt",
         "transactions-accounting-negatives.csv",
         {{kPayments, "selling fees", 2, 7, "(50.75)"}},
         ""},
        {"orders.txt",
         "transactions-trailing-minus.csv",
         {{kPayments, "fba fees", 1, 9, "80.00-"}},
         ""},
        {"orders.txt",
         "transactions-decimal-comma.csv",
         {{kPayments, "product sales", 1, 13, "253,39"}},
         ""},
        // 3/3 reads either way round; the other eight are month first or ambiguous.
        {"orders.txt",
         "transactions-month-first-dates.csv",
         {{kPayments, "date/time", 8, 8, "3/6/2026 12:00"}},
         ""},
        {"orders-shortened-skus.txt",
         "transactions-shortened-skus.csv",
         {{kOrders, "sku", 2, 3, "8.90123E+12"}, {kPayments, "sku", 2, 9, "8.90123E+12"}},
         ""},
        // Joined exports that would count rows twice, or whose columns differ: refused.
        {"orders-joined-overlap.txt",
         "transactions.csv",
         {},
         "Failed to parse orders report: This orders report is two reports joined together, and "
         "the second one, from line 6, lists order 408-0000004-0000004 again, so its lines would "
         "be counted twice. Download one All Orders report for the whole period from Seller "
         "Central and use it as it is."},
        {"orders-joined-other-columns.txt",
         "transactions.csv",
         {},
         "Failed to parse orders report: This orders report is two reports joined together, and "
         "the second one, from line 5, has other columns than the first. Download one report for "
         "the whole period from Seller Central and use it as it is."},
        {"orders.txt",
         "transactions-joined-overlap.csv",
         {},
         "Failed to parse transactions report: This transaction report is two reports joined "
         "together, and the second one, from line 17, covers dates the first one covers too, so "
         "their rows would be counted twice. Download one transaction report for the whole "
         "period from Seller Central and use it as it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders + " + " + c.transactions);
        auto read = parse(c.orders, c.transactions);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.refusal);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        if (c.unreadable.empty()) {
            EXPECT_EQ(json_of(*read), original_json);
            continue;
        }
        EXPECT_EQ(cells_of(read->format_check), c.unreadable);
        EXPECT_FALSE(read->format_check.clean);
    }
}

// What the unreadable cells cost, against the original's figures.
TEST(ResavedCells, UnreadableCellsCountAsNothing) {
    auto original = parse("orders.txt", "transactions.csv");
    ASSERT_TRUE(original.ok()) << original.error();

    auto negatives = parse("orders.txt", "transactions-accounting-negatives.csv");
    ASSERT_TRUE(negatives.ok()) << negatives.error();
    // The first line of fees is the selling fees; the two "(…)" cells are left out.
    EXPECT_NEAR(negatives->fees.lines[0].amount, original->fees.lines[0].amount - 50.75 - 60.81,
                1e-9);

    auto comma = parse("orders.txt", "transactions-decimal-comma.csv");
    ASSERT_TRUE(comma.ok()) << comma.error();
    EXPECT_NEAR(comma->revenue.product_sales, original->revenue.product_sales - 253.39, 1e-9);

    // Two barcodes shortened to one text are one SKU row instead of two.
    auto shortened = parse("orders-shortened-skus.txt", "transactions-shortened-skus.csv");
    ASSERT_TRUE(shortened.ok()) << shortened.error();
    EXPECT_EQ(shortened->sku_breakdown.size(), original->sku_breakdown.size() - 1);

    // Month-first order dates are undated, not read as February, May or November.
    auto month_first = parse("orders-month-first-dates.txt", "transactions.csv");
    ASSERT_TRUE(month_first.ok()) << month_first.error();
    EXPECT_EQ(month_first->orders_month, std::nullopt);
    EXPECT_EQ(month_first->orders_date_range.start, std::nullopt);
}

TEST(ReadDateCell, FormsAndFlags) {
    struct Row {
        std::string text;
        std::string at;  // "%Y-%m-%d" and the seconds of the day, or "" for none
        bool unreadable;
        bool ambiguous;
        bool month_first;
    };
    const std::vector<Row> rows = {
        {"2026-03-11T17:15:00+00:00", "2026-03-11 62100", false, false, false},
        {"1 Aug 2026 2:05:18 AM UTC", "2026-08-01 7518", false, false, false},
        {"", "", false, false, false},
        {"\"\"", "", false, false, false},
        // Day first, as the forms of reports read them; either way round only below 13.
        {"11/03/2026", "2026-03-11 0", false, true, false},
        {"25/03/2026", "2026-03-25 0", false, false, false},
        {"03/03/2026", "2026-03-03 0", false, false, false},
        {"11-03-2026", "2026-03-11 0", false, true, false},
        // What a spreadsheet writes for an Indian locale.
        {"11-03-2026 17:15", "2026-03-11 62100", false, true, false},
        {"25-03-2026 09:30:05", "2026-03-25 34205", false, false, false},
        {"25/03/2026 9:30", "2026-03-25 34200", false, false, false},
        {" 25-03-2026  9:30 ", "2026-03-25 34200", false, false, false},
        // Month first: never read.
        {"3/25/2026", "", true, false, true},
        {"3/25/2026 17:15", "", true, false, true},
        {"12/13/2026", "", true, false, true},
        // No form.
        {"11-03-26 17:15", "", true, false, false},
        {"31-02-2026 10:00", "", true, false, false},
        {"11-03-2026 24:00", "", true, false, false},
        {"11-03-2026 17:5", "", true, false, false},
        {"11-03-2026T17:15", "", true, false, false},
        {"11-03/2026 17:15", "", true, false, false},
        {"2026-03-11T17:15:00", "", true, false, false},
        {"45505", "", true, false, false},
        {"13/13/2026", "", true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const DateCell cell = read_date_cell(row.text);
        const std::string at =
            cell.at ? format_date(*cell.at) + " " + std::to_string(cell.at->time.count()) : "";
        EXPECT_EQ(at, row.at);
        EXPECT_EQ(cell.unreadable, row.unreadable);
        EXPECT_EQ(cell.ambiguous, row.ambiguous);
        EXPECT_EQ(cell.month_first, row.month_first);
        EXPECT_EQ(is_month_first_date(row.text), row.month_first);
    }
}

TEST(ShortenedNumber, OnlyASpreadsheetsRoundedForm) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"8.90123E+12", true}, {"8.9E+12", true},        {"8E+12", true},
        {"1.5e-3", true},      {"8901234567890", false}, {"8.90123E+", false},
        {"8.E+12", false},     {"1.5L-BOTTLE", false},   {"MUG-1", false},
        {"", false},           {"8.90123E+12 ", false},  {"E+12", false},
        {"88.9E+12", false},   {"8.90123E+12-A", false},
    };
    for (const auto& [sku, shortened] : rows) {
        SCOPED_TRACE(sku);
        EXPECT_EQ(is_shortened_number(sku), shortened);
    }
}

}  // namespace
}  // namespace zt
