// parse_flipkart_reports end to end: the worked example as committed JSON and as figures, the
// fee lines, order counts, the wrapping of every step's failure, and the workbook fixtures in
// both formats.

#include "flipkart/flipkart_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "lib/dispatcher.hpp"
#include "support.hpp"

namespace zt {
namespace {

using flipkart_test::fixture;
using flipkart_test::read_bytes;
using flipkart_test::ScratchDir;

// Tests for the Flipkart report analysis, which runs in two ways: parse_flipkart_reports is called
// directly and returns a MarketplaceReport, and dispatch_command is called with JSON arguments
// built here and returns the report as JSON text. The worked example is checked twice, once
// against its committed JSON and once figure by figure, so a wrongly regenerated golden file still
// fails. Separate table tests cover flipkart_fees and flipkart_order_counts. Further tests pin the
// text of each failure, which step fails first, sums that overflow a double, and the same answer
// from .xlsx and .xls fixtures, including repeated or reordered settlement files.
nlohmann::json command_args(const std::string& orders, const std::vector<std::string>& settlements,
                            const std::optional<std::string>& ads = std::nullopt) {
    nlohmann::json args = {{"ordersReportPath", orders}, {"settlementReportPaths", settlements}};
    // The ads key is always written. When there is no ads path it holds an explicit JSON null; the
    // case with the key absent is covered in ReachedThroughTheDispatcher.
    args["adsReportPath"] = ads ? nlohmann::json(*ads) : nlohmann::json(nullptr);
    return args;
}

// The command as the page reaches it, through the dispatcher.
Result<std::string> parse_flipkart_reports_command(const nlohmann::json& args) {
    // The outer layer is unwrapped with value() and never checked, so this helper assumes the
    // command name is known. The inner Result holds either the JSON text or the error text.
    return dispatch_command(CommandRequest{"parse_flipkart_reports", args}).value();
}

TEST(FlipkartReportGolden, WorkedExampleAnswersTheCommittedJson) {
    auto json = parse_flipkart_reports_command(command_args(
        fixture("worked_example", "orders.xlsx"), {fixture("worked_example", "settlement.xlsx")}));
    ASSERT_TRUE(json.ok()) << json.error();
    const std::string expected = fixture("worked_example", "expected.json");
    // Regenerate with ZT_UPDATE_GOLDEN=1, then check it against the figures test below.
    if (std::getenv("ZT_UPDATE_GOLDEN") != nullptr) {
        flipkart_test::write_bytes(expected, json.value() + "\n");
    }
    // A newline is appended on both the write and the compare, so the committed file ends with
    // one.
    EXPECT_EQ(json.value() + "\n", read_bytes(expected));
}

// The same figures read from the record, so that a golden file regenerated from a wrong answer
// still fails here.
TEST(FlipkartReportGolden, WorkedExampleHoldsItsFigures) {
    // No ads path is given, which is why ad_spend stays 0.0 further down.
    auto parsed =
        parse_flipkart_reports(fixture("worked_example", "orders.xlsx"),
                               {fixture("worked_example", "settlement.xlsx")}, std::nullopt);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const MarketplaceReport& r = *parsed;
    EXPECT_EQ(r.marketplace, "flipkart");
    EXPECT_EQ(r.orders_processed, 2u);
    EXPECT_EQ(r.order_counts.total, 3u);
    EXPECT_EQ(r.order_counts.delivered, 1u);
    EXPECT_EQ(r.order_counts.in_transit, 1u);
    EXPECT_EQ(r.order_counts.cancelled, 1u);
    // successful is 2, from one delivered order plus one in transit. Compare the "every class"
    // case of FlipkartOrderCounts, where one delivered and one pending order also make 2.
    EXPECT_EQ(r.order_counts.successful, 2u);
    EXPECT_EQ(r.order_counts.return_rate, 0.0);
    EXPECT_EQ(r.transaction_rows_processed, 1u);

    ASSERT_EQ(r.fees.lines.size(), 3u);
    EXPECT_EQ(r.fees.lines[0].key, "commission");
    EXPECT_EQ(r.fees.lines[0].amount, 50.0);
    EXPECT_EQ(r.fees.lines[1].key, "other_fees");
    EXPECT_EQ(r.fees.lines[1].amount, 10.0);
    EXPECT_EQ(r.fees.lines[2].key, "gst_on_fees");
    EXPECT_EQ(r.fees.lines[2].amount, 9.0);
    EXPECT_TRUE(r.fees.lines[2].of_which);
    // The total of 60 is 50 + 10. The 9 of GST is an of_which line and stays outside the total.
    EXPECT_EQ(r.fees.total, 60.0);

    EXPECT_EQ(r.revenue.product_sales, 500.0);
    EXPECT_EQ(r.revenue.promotional_rebates, 0.0);
    // EXPECT_EQ cannot tell -0.0 from 0.0, so signbit pins the negative zero. The fee cases show a
    // total over no lines comes out as -0.0.
    EXPECT_TRUE(std::signbit(r.revenue.promotional_rebates));
    EXPECT_EQ(r.revenue.gross_revenue, 500.0);
    EXPECT_EQ(r.net_settlement_total, 400.0);
    EXPECT_EQ(r.transfers_to_bank, 400.0);

    ASSERT_EQ(r.sku_breakdown.size(), 3u);
    const SkuRow& a = r.sku_breakdown[0];
    EXPECT_EQ(a.sku, "A");
    // SKU A counts its cancelled order in orders_total, which is 2, but not in units_sold, which
    // is 1.
    EXPECT_EQ(a.orders_total, 2);
    EXPECT_EQ(a.orders_delivered, 1);
    EXPECT_EQ(a.orders_cancelled, 1);
    EXPECT_EQ(a.units_sold, 1);
    EXPECT_EQ(a.units_kept, 1);
    EXPECT_EQ(a.gross_item_sales, 500.0);
    EXPECT_EQ(a.net_product_sales, 500.0);
    EXPECT_EQ(a.attributed_fees, 50.0);
    EXPECT_EQ(r.sku_breakdown[1].sku, "B");
    EXPECT_EQ(r.sku_breakdown[1].orders_total, 1);
    EXPECT_EQ(r.sku_breakdown[1].units_sold, 2);
    EXPECT_EQ(r.sku_breakdown[1].units_kept, 2);
    EXPECT_EQ(r.sku_breakdown[2].sku, "C");
    // C sells a unit but has no order of its own. Multi-SKU order O3 lists B first and is counted
    // only under B.
    EXPECT_EQ(r.sku_breakdown[2].orders_total, 0);
    EXPECT_EQ(r.sku_breakdown[2].units_sold, 1);
    EXPECT_EQ(r.sku_breakdown[2].units_kept, 1);
    EXPECT_EQ(r.total_units_sold, 4);

    ASSERT_EQ(r.multi_sku_orders.size(), 1u);
    EXPECT_EQ(r.multi_sku_orders[0].order_id, "O3");
    EXPECT_EQ(r.multi_sku_orders[0].status, "Shipped");
    // O3 has settlement 0.0 because no settlement row reaches it. For the same reason it reappears
    // as the unsettled order below.
    EXPECT_EQ(r.multi_sku_orders[0].settlement, 0.0);
    ASSERT_EQ(r.multi_sku_orders[0].lines.size(), 2u);
    EXPECT_EQ(r.multi_sku_orders[0].lines[0].sku, "B");
    EXPECT_EQ(r.multi_sku_orders[0].lines[0].units, 2);
    EXPECT_EQ(r.multi_sku_orders[0].lines[1].sku, "C");
    EXPECT_EQ(r.multi_sku_orders[0].lines[1].units, 1);

    ASSERT_EQ(r.leakage.unsettled_orders.size(), 1u);
    EXPECT_EQ(r.leakage.unsettled_orders[0].order_id, "O3");
    EXPECT_EQ(r.leakage.unsettled_orders[0].sku, "B");
    EXPECT_EQ(r.leakage.unsettled_orders[0].status, "Shipped");
    // The worked example's orders carry no dates, so the purchase date is empty and the date
    // ranges below are unset.
    EXPECT_EQ(r.leakage.unsettled_orders[0].purchase_date, "");
    EXPECT_EQ(r.leakage.unsettled_orders[0].item_price, 0.0);

    EXPECT_FALSE(r.orders_date_range.start || r.orders_date_range.end);
    EXPECT_FALSE(r.date_range.start || r.date_range.end);
    EXPECT_FALSE(r.orders_month);

    // What this path never reads holds its fixed value.
    EXPECT_EQ(r.coverage.trailing_days, std::nullopt);
    EXPECT_EQ(r.coverage.recommended_trailing_days, 0);
    EXPECT_TRUE(r.coverage.sufficient);
    EXPECT_TRUE(r.state_breakdown.empty());
    EXPECT_TRUE(r.other_charges.lines.empty());
    // other_charges has no lines, so its total is the negative-zero sum of nothing, as with the
    // fees.
    EXPECT_TRUE(std::signbit(r.other_charges.total));
    EXPECT_TRUE(r.format_check.clean);
    EXPECT_TRUE(std::signbit(r.format_check.unrecognised_total));
    EXPECT_EQ(r.ad_spend, 0.0);
}

// Fee lines come out in fee-table order. An other_fees line follows, equal to the marketplace fee
// minus the sum of the fee columns. Last comes the GST breakdown, which is excluded from the
// total. A difference of 0.005 or GST of 0.01 makes no line; 0.02 does.
TEST(FlipkartFees, FeeLinesThenOtherFeesThenTheGstBreakdown) {
    struct Line {
        const char* key;
        double amount;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> fee_totals;
        double marketplace_fee;
        double gst;
        std::vector<Line> lines;
        double total;
    };
    const Case cases[] = {
        {"difference of 0.005 is no line",
         {{"commission", 1000.0}},
         1000.005,
         0,
         {{"commission", 1000.0}},
         1000.0},
        {"difference of 0.02 is a line",
         {{"commission", 1000.0}},
         1000.02,
         0,
         {{"commission", 1000.0}, {"other_fees", 1000.02 - 1000.0}},
         1000.02},
        {"fee columns above the marketplace fee give a credit",
         {{"fixed_fee", 200.0}, {"commission", 1000.0}},
         1000.0,
         0,
         {{"commission", 1000.0}, {"fixed_fee", 200.0}, {"other_fees", -200.0}},
         1000.0},
        {"GST of 0.01 is no line", {}, 0.0, 0.01, {}, -0.0},
        {"GST of 0.02 is a breakdown outside the total",
         {{"shipping_fee", 5.0}},
         5.0,
         0.02,
         {{"shipping_fee", 5.0}, {"gst_on_fees", 0.02}},
         5.0},
        {"only the marketplace fee column", {}, 75.0, 0, {{"other_fees", 75.0}}, 75.0},
        {"a NaN marketplace fee adds no other line",
         {{"commission", 4.0}},
         std::nan(""),
         0,
         {{"commission", 4.0}},
         4.0},
        {"nothing at all", {}, 0.0, 0.0, {}, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementTotals totals;
        for (const auto& [key, amount] : c.fee_totals) totals.fee_totals[key] = amount;
        totals.marketplace_fee = c.marketplace_fee;
        totals.gst_on_mp_fees = c.gst;
        const ChargeSummary fees = flipkart_fees(totals);
        // Lines are compared by position, so this loop checks their order as well as their
        // contents.
        ASSERT_EQ(fees.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(c.lines[i].key);
            EXPECT_EQ(fees.lines[i].key, c.lines[i].key);
            EXPECT_EQ(fees.lines[i].amount, c.lines[i].amount);
            EXPECT_EQ(fees.lines[i].of_which, std::string(c.lines[i].key) == "gst_on_fees");
        }
        EXPECT_EQ(fees.total, c.total);
        // A -0.0 and a 0.0 total compare equal, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(fees.total), std::signbit(c.total));
    }
}

TEST(FlipkartFees, LabelsAreTheFeeTableAndTheTwoFurtherLines) {
    SettlementTotals totals;
    totals.fee_totals["uninstallation_fee"] = 3.0;
    totals.marketplace_fee = 10.0;
    totals.gst_on_mp_fees = 1.0;
    const ChargeSummary fees = flipkart_fees(totals);
    ASSERT_EQ(fees.lines.size(), 3u);
    EXPECT_EQ(fees.lines[0].label, "Uninstallation & packaging");
    EXPECT_EQ(fees.lines[1].label, "Other marketplace fees");
    EXPECT_EQ(fees.lines[2].label, "of which GST on fees");
    // The first column of the fee table has no entry in these totals, so flipkart_fee_line returns
    // no line at all rather than a zero line.
    EXPECT_FALSE(flipkart_fee_line(FLIPKART_FEE_COLUMNS[0], totals.fee_totals).has_value());
}

FlipkartOrder order_row(std::string id, std::string status) {
    FlipkartOrder o;
    o.order_id = std::move(id);
    o.status = std::move(status);
    // Cancellation is a case-sensitive substring test for "ancel". It marks "Cancelled" but would
    // not mark "CANCELLED".
    o.cancelled = o.status.view().find("ancel") != std::string::npos;
    return o;
}

// Only an order's first row decides its class. In the "every class" case, rto 1 of 4 orders gives
// a return_rate of 25.0. In the refund case, 1 returned of 2 gives 50.0.
TEST(FlipkartOrderCounts, EachOrderIsClassedByItsFirstRow) {
    struct Case {
        const char* name;
        std::vector<FlipkartOrder> orders;
        std::vector<std::string> returned_ids;
        OrderCounts expected;  // total .. other, successful, return rate
    };
    const Case cases[] = {
        {"delivered then cancelled",
         {order_row("O1", "Delivered"), order_row("O1", "Cancelled")},
         {},
         {1, 1, 0, 0, 0, 0, 0, 0, 1, 0.0}},
        {"cancelled then delivered",
         {order_row("O1", "Cancelled"), order_row("O1", "Delivered")},
         {},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0.0}},
        {"a settlement refund lifts delivered",
         {order_row("O1", "Delivered"), order_row("O2", "Shipped")},
         {"O1"},
         {2, 0, 1, 1, 0, 0, 0, 0, 1, 50.0}},
        {"every class",
         {order_row("O1", "RTO"), order_row("O2", "APPROVED"), order_row("O3", "ON_HOLD"),
          order_row("O4", "Delivered")},
         {},
         {4, 1, 0, 0, 1, 0, 1, 1, 2, 25.0}},
        {"no orders", {}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementTotals totals;
        // A refund id in the settlement totals turns the Delivered order O1 into a returned one.
        // Both its delivered count and successful count drop.
        for (const auto& id : c.returned_ids) totals.returned_order_ids.insert(id);
        const OrderCounts got = flipkart_order_counts(c.orders, totals);
        EXPECT_EQ(got.total, c.expected.total);
        EXPECT_EQ(got.delivered, c.expected.delivered);
        EXPECT_EQ(got.in_transit, c.expected.in_transit);
        EXPECT_EQ(got.returned, c.expected.returned);
        EXPECT_EQ(got.rto, c.expected.rto);
        EXPECT_EQ(got.cancelled, c.expected.cancelled);
        EXPECT_EQ(got.pending, c.expected.pending);
        EXPECT_EQ(got.other, c.expected.other);
        EXPECT_EQ(got.successful, c.expected.successful);
        EXPECT_EQ(got.return_rate, c.expected.return_rate);
    }
}

// Each case is built so that a later step would also fail. The expected text shows which step runs
// first: the settlement count before any file is opened, then the orders, then each settlement in
// list order, then the ads.
TEST(FlipkartReportFailures, EachStepFailsInOrderWithItsText) {
    ScratchDir dir;
    const std::string orders = fixture("worked_example", "orders.xlsx");
    const std::string settlement = fixture("worked_example", "settlement.xlsx");
    const std::string no_header_orders = fixture("headers_not_named", "orders.xlsx");
    const std::string no_header_settlement = fixture("headers_not_named", "settlement.xlsx");
    const std::string wrong_sheet = fixture("no_sheet_named_orders", "report.xlsx");
    const std::string missing = (dir.path() / "missing.xlsx").string();
    // The path climbs out through "..". The error must quote it exactly as passed, not resolved.
    const std::string roundabout =
        fixture("worked_example", "../headers_not_named/settlement.xlsx");
    // The CSV names all three orders headers, so only its file format can make it fail.
    const std::string csv = dir.file("orders.csv", "order_id,order_item_status,sku\n");
    // This ads CSV lacks the "Ad spends" column, so the ads parser rejects it.
    const std::string no_spend = dir.file("ads.csv", "Campaign,Clicks\n");
    const std::string absent_ads = (dir.path() / "absent.csv").string();
    const std::string no_sheet =
        "The workbook has no sheet named \"Orders\". It contains: Sheet1, orders.";
    const std::string orders_header =
        "Could not find the header row in the Flipkart orders report — expected a row naming "
        "order_id, order_item_status, sku. Check you picked the right file.";
    const std::string settlement_header =
        "Could not find the header row in the Flipkart settlement report — expected a row "
        "naming order id, seller sku. Check you picked the right file.";

    struct Case {
        const char* name;
        std::string orders;
        std::vector<std::string> settlements;
        std::optional<std::string> ads;
        std::string error;
    };
    const Case cases[] = {
        {"no settlement report, before any file",
         missing,
         {},
         absent_ads,
         "At least one settlement report is needed."},
        {"orders file not a workbook",
         csv,
         {missing},
         absent_ads,
         "Could not open " + csv + " as a spreadsheet: Cannot detect file format"},
        {"orders workbook without the sheet", wrong_sheet, {missing}, absent_ads, no_sheet},
        {"orders sheet without header row",
         no_header_orders,
         {missing},
         absent_ads,
         "Failed to parse the orders report: " + orders_header},
        {"a later settlement workbook without the sheet",
         orders,
         {settlement, wrong_sheet, missing},
         absent_ads,
         no_sheet},
        {"a settlement sheet without header row",
         orders,
         {settlement, no_header_settlement, missing},
         absent_ads,
         "Failed to parse " + no_header_settlement + ": " + settlement_header},
        {"the path as sent, not as resolved",
         orders,
         {roundabout},
         absent_ads,
         "Failed to parse " + roundabout + ": " + settlement_header},
        {"ads file missing",
         orders,
         {settlement},
         absent_ads,
         "Could not read the ads report: No such file or directory"},
        {"ads file of another kind",
         orders,
         {settlement},
         no_spend,
         "Failed to parse the ads report: This does not look like a Flipkart ads report — it has "
         "no \"Ad spends\" column."},
        {"an empty ads path is a path",
         orders,
         {settlement},
         std::string(),
         "Could not read the ads report: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = parse_flipkart_reports(c.orders, c.settlements, c.ads);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error(), c.error);
    }
    // An open failure names the path.
    auto gone = parse_flipkart_reports(orders, {missing}, std::nullopt);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(
        gone.error().rfind("Could not open " + missing + " as a spreadsheet: Xlsx error: ", 0), 0u)
        << gone.error();
}

// Finite amounts whose sum passes the range of a double fail the analysis, naming the report,
// instead of answering a figure the page would show as zero.
TEST(FlipkartReportFailures, AmountsTooLargeToAddUpNameTheirReport) {
    const std::string orders = fixture("worked_example", "orders.xlsx");
    const std::string settlement = fixture("worked_example", "settlement.xlsx");
    const std::string huge_settlement = fixture("huge_amounts", "settlement.xlsx");
    const std::string huge_ads = fixture("huge_amounts", "ads.csv");
    const std::string too_large =
        " amounts are too large to add up: their total is beyond the largest number Zentally "
        "can work with, so check the report for a wrongly written amount.";
    struct Case {
        const char* name;
        std::vector<std::string> settlements;
        std::optional<std::string> ads;
        std::string error;
    };
    const Case cases[] = {
        {"settlement sales of 1e308 twice",
         {huge_settlement},
         std::nullopt,
         "The settlement report's" + too_large},
        {"with a second settlement report",
         {huge_settlement, settlement},
         std::nullopt,
         "The settlement reports'" + too_large},
        {"ad spends of 1e308 twice", {settlement}, huge_ads, "The ads report's" + too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = parse_flipkart_reports(orders, c.settlements, c.ads);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error(), c.error);
    }
}

// The orders below title rows, the two overlapping settlement downloads and the ads file, worked
// out by hand from make_fixtures.py.
TEST(FlipkartReportFixtures, TitledOrdersOverlappingSettlementsAndAds) {
    const std::string dir = "overlapping_settlements";
    auto parsed = parse_flipkart_reports(
        fixture("orders_below_title_rows", "orders.xlsx"),
        {fixture(dir, "settlement_1.xlsx"), fixture(dir, "settlement_2.xlsx")},
        fixture("ads_with_bom", "ads.csv"));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const MarketplaceReport& r = *parsed;
    EXPECT_EQ(r.orders_processed, 4u);
    EXPECT_EQ(r.order_counts.total, 5u);
    EXPECT_EQ(r.order_counts.delivered, 2u);
    EXPECT_EQ(r.order_counts.in_transit, 1u);
    EXPECT_EQ(r.order_counts.returned, 1u);
    EXPECT_EQ(r.order_counts.cancelled, 1u);
    // A return_rate of 20.0 is 1 returned order out of 5.
    EXPECT_EQ(r.order_counts.return_rate, 20.0);
    // The two downloads together give 4 rows, no more than settlement_2 alone counts in the
    // dispatcher test. Overlapping rows are therefore not counted twice.
    EXPECT_EQ(r.transaction_rows_processed, 4u);
    EXPECT_EQ(r.orders_date_range.start, "2026-08-03");
    EXPECT_EQ(r.orders_date_range.end, "2026-09-01");
    EXPECT_EQ(r.orders_month, "2026-08");  // four of five dated rows: exactly 80 %
    EXPECT_EQ(r.date_range.start, "2026-08-07");
    EXPECT_EQ(r.date_range.end, "2026-09-04");

    EXPECT_EQ(r.revenue.product_sales, 3200.0);
    EXPECT_EQ(r.revenue.promotional_rebates, -20.0);
    // Gross revenue is product sales plus the negative rebates: 3200 - 20 = 3180.
    EXPECT_EQ(r.revenue.gross_revenue, 3180.0);
    struct Line {
        const char* key;
        double amount;
    };
    const Line lines[] = {{"commission", 320},          {"fixed_fee", 70},
                          {"collection_fee", 70},       {"shipping_fee", 150},
                          {"reverse_shipping_fee", 50}, {"other_fees", 40},
                          {"gst_on_fees", 126}};
    ASSERT_EQ(r.fees.lines.size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].key);
        EXPECT_EQ(r.fees.lines[i].key, lines[i].key);
        EXPECT_EQ(r.fees.lines[i].amount, lines[i].amount);
    }
    // The fee total of 700 is 320 + 70 + 70 + 150 + 50 + 40. The 126 of GST on fees stays outside
    // it.
    EXPECT_EQ(r.fees.total, 700.0);
    EXPECT_EQ(r.taxes.tcs, 32.0);
    EXPECT_EQ(r.taxes.tds, 10.0);
    EXPECT_EQ(r.refunds.refund_count, 1u);
    EXPECT_EQ(r.refunds.refund_gross_amount, 400.0);
    EXPECT_EQ(r.ad_spend, 1444.5);
    EXPECT_EQ(r.net_settlement_total, 2470.0);
    EXPECT_EQ(r.leakage.reimbursements_received, 25.0);
    EXPECT_TRUE(r.leakage.unsettled_orders.empty());

    struct Sku {
        const char* sku;
        const char* name;
        std::int64_t units_sold, units_kept, units_returned, orders_total;
        double sales, fees, return_rate;
        std::int64_t units_refunded;
    };
    // SKU-B keeps 3 - 1 = 2 units. Sales of 1500 + 800 + 900 add up to the 3200 of product sales,
    // and units 4 + 3 + 1 add up to the 8 of total_units_sold.
    const Sku skus[] = {{"SKU-A", "Kettle", 4, 4, 0, 2, 1500, 280, 0.0, 0},
                        {"SKU-B", "Toaster", 3, 2, 1, 2, 800, 200, 50.0, 1},
                        {"SKU-C", "Mixer", 1, 1, 0, 1, 900, 180, 0.0, 0}};
    ASSERT_EQ(r.sku_breakdown.size(), std::size(skus));
    for (std::size_t i = 0; i < std::size(skus); ++i) {
        SCOPED_TRACE(skus[i].sku);
        const SkuRow& row = r.sku_breakdown[i];
        EXPECT_EQ(row.sku, skus[i].sku);
        EXPECT_EQ(row.product_name, skus[i].name);
        EXPECT_EQ(row.units_sold, skus[i].units_sold);
        EXPECT_EQ(row.units_kept, skus[i].units_kept);
        EXPECT_EQ(row.units_returned, skus[i].units_returned);
        EXPECT_EQ(row.orders_total, skus[i].orders_total);
        EXPECT_EQ(row.gross_item_sales, skus[i].sales);
        EXPECT_EQ(row.attributed_fees, skus[i].fees);
        EXPECT_EQ(row.return_rate, skus[i].return_rate);
        EXPECT_EQ(row.units_refunded, skus[i].units_refunded);
    }
    EXPECT_EQ(r.total_units_sold, 8);
    ASSERT_EQ(r.multi_sku_orders.size(), 1u);
    EXPECT_EQ(r.multi_sku_orders[0].order_id, "OD-5");
    EXPECT_EQ(r.multi_sku_orders[0].settlement, 700.0);
    // The lines come out SKU-A then SKU-C, although the orders sheet lists OD-5's SKU-C row first.
    ASSERT_EQ(r.multi_sku_orders[0].lines.size(), 2u);
    EXPECT_EQ(r.multi_sku_orders[0].lines[0].sku, "SKU-A");
    EXPECT_EQ(r.multi_sku_orders[0].lines[1].sku, "SKU-C");
}

// The same JSON must come from the .xls copies and from a list that repeats settlement_2 and mixes
// formats. Neither format nor repeats may change the answer.
TEST(FlipkartReportFixtures, LegacyWorkbooksAndRepeatedFilesAnswerTheSameJson) {
    const std::string dir = "overlapping_settlements";
    const std::string ads = fixture("ads_with_bom", "ads.csv");
    auto answer = [&](const std::string& orders, const std::vector<std::string>& settlements) {
        auto json = parse_flipkart_reports_command(command_args(orders, settlements, ads));
        EXPECT_TRUE(json.ok()) << json.error();
        // A failure returns an empty string, so comparisons against it fail rather than throw.
        return json.ok() ? json.value() : std::string();
    };
    const std::string xlsx =
        answer(fixture("orders_below_title_rows", "orders.xlsx"),
               {fixture(dir, "settlement_1.xlsx"), fixture(dir, "settlement_2.xlsx")});
    // Without this guard, two failed runs would compare equal as empty strings.
    ASSERT_FALSE(xlsx.empty());
    EXPECT_EQ(answer(fixture("orders_below_title_rows", "orders.xls"),
                     {fixture(dir, "settlement_1.xls"), fixture(dir, "settlement_2.xls")}),
              xlsx);
    EXPECT_EQ(answer(fixture("orders_below_title_rows", "orders.xlsx"),
                     {fixture(dir, "settlement_2.xlsx"), fixture(dir, "settlement_1.xls"),
                      fixture(dir, "settlement_2.xlsx")}),
              xlsx);
}

TEST(FlipkartReportCommands, ReachedThroughTheDispatcher) {
    const nlohmann::json count_args = {{"path", fixture("orders_below_title_rows", "orders.xls")}};
    auto orders = dispatch_command({"count_flipkart_orders_rows", count_args});
    ASSERT_TRUE(orders.has_value());
    ASSERT_TRUE(orders->ok()) << orders->error();
    // The row counts come back as text, not numbers. "6" matches the six records the orders reader
    // finds.
    EXPECT_EQ(orders->value(), "6");

    const nlohmann::json settlement_args = {
        {"path", fixture("overlapping_settlements", "settlement_2.xlsx")}};
    auto settlements = dispatch_command({"count_flipkart_settlement_rows", settlement_args});
    ASSERT_TRUE(settlements.has_value());
    ASSERT_TRUE(settlements->ok()) << settlements->error();
    EXPECT_EQ(settlements->value(), "4");

    // Without the ads key the analysis runs with no ads report.
    const nlohmann::json parse_args = {
        {"ordersReportPath", fixture("worked_example", "orders.xlsx")},
        {"settlementReportPaths", {fixture("worked_example", "settlement.xlsx")}}};
    auto report = dispatch_command({"parse_flipkart_reports", parse_args});
    ASSERT_TRUE(report.has_value());
    ASSERT_TRUE(report->ok()) << report->error();
    EXPECT_EQ(report->value() + "\n", read_bytes(fixture("worked_example", "expected.json")));

    // settlementReportPaths must be a list. A single string is refused when the arguments are
    // read, before any file is touched.
    const nlohmann::json one_path = {{"ordersReportPath", "o.xlsx"},
                                     {"settlementReportPaths", "s.xlsx"}};
    auto refused = dispatch_command({"parse_flipkart_reports", one_path});
    ASSERT_TRUE(refused.has_value());
    ASSERT_FALSE(refused->ok());
    EXPECT_NE(refused->error().find("invalid type: string \"s.xlsx\""), std::string::npos)
        << refused->error();
}

}  // namespace
}  // namespace zt
