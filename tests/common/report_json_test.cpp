/*
 * Tests how a MarketplaceReport becomes JSON and how its derived fields are filled. A report with
 * every field set and hard values (NaN, infinities, signed zeros, escapes, control characters,
 * invalid bytes) is serialised, as is an empty report. Both outputs are compared byte for byte
 * with fixture files. The finalise_* helpers, charge_summary and build_format_check are checked
 * for the totals, rates and flags they compute. report_text_json_bytes must count exactly the
 * bytes the writer spends on texts, and marketplace_report_json enforces that count as its size
 * limit while returning the serializer's JSON unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "common/report.hpp"

namespace {

// ZT_SOURCE_DIR must be defined when this file is compiled, so fixtures are found in the source
// tree whatever the working directory.
std::string fixture_path(const std::string& name) {
    return std::string(ZT_SOURCE_DIR) + "/tests/fixtures/common/report_json/" + name;
}

std::string read_fixture(const std::string& name) {
    // Binary mode keeps line endings as stored, so the golden comparison is byte for byte; a
    // missing file records a failure and yields an empty string.
    std::ifstream in(fixture_path(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every field set, every list with entries, nulls beside present values, and texts that need
// escaping or carry non-ASCII characters.
zt::MarketplaceReport full_report() {
    zt::MarketplaceReport r;
    r.marketplace = "amazon";
    r.orders_processed = 12;
    // finalise_order_counts derives the computed fields from the raw counts, as the OrderCounts
    // test checks.
    r.order_counts = {13, 7, 2, 1, 1, 1, 1, 0, 0, 0.0};
    zt::finalise_order_counts(r.order_counts);
    r.transaction_rows_processed = 57;
    r.orders_date_range = {"2026-08-01", "2026-08-31"};
    r.orders_month = "2026-08";
    // A present start beside a null end, and a null leading gap, put nulls next to real values in
    // the output.
    r.date_range = {"2026-08-02", std::nullopt};
    r.coverage.trailing_days = -3;
    r.coverage.recommended_trailing_days = 20;
    r.coverage.sufficient = false;
    r.coverage.suggested_payments_end = "2026-09-20";
    r.coverage.leading_gap_days = std::nullopt;
    r.coverage.orders_before_payments_start = 2;
    r.coverage.suggested_payments_start = "2026-08-01";
    r.revenue = {15000.0, 120.5, -300.25, 0.0};
    // finalise_revenue computes the gross from the three parts, as RowRatesRevenueAndUnits checks.
    zt::finalise_revenue(r.revenue);
    // Lines built with of_which_line are listed but left out of the total; the -0.0 line checks
    // that a signed zero survives.
    r.fees = zt::charge_summary({
        zt::result_line("selling_fees", "Selling fees", 1500.0),
        zt::result_line("fba_fees", "FBA fees", 820.4),
        zt::result_line("other_transaction_fees", "Other transaction fees", 0.1),
        zt::result_line("other_adjustments", "Other adjustments", -0.0),
        zt::of_which_line("weight_handling_fees", "of which weight handling", 410.0),
        zt::of_which_line("cancellation_charges", "of which cancellation", 25.0),
    });
    // Tiny, huge, NaN and infinite amounts here and below pin how the writer formats extreme and
    // non-finite doubles.
    r.taxes = {2700.0, 150.0, 0.00001234};
    r.refunds = {2, 999.99};
    r.ad_spend = 2.5e20;
    r.other_charges = zt::charge_summary({
        zt::result_line("adjustments", "Adjustments", std::numeric_limits<double>::quiet_NaN()),
        zt::result_line("storage_fees", "Storage fees \u2014 \u20B9", 1e16),
    });
    r.net_settlement_total = 10234.56;
    r.transfers_to_bank = -std::numeric_limits<double>::infinity();
    // The quote and backslash in these texts must be escaped in the output; 1e-6 checks
    // small-number formatting.
    r.leakage.unsettled_orders = {
        {"403-1", "SKU-A", "2026-08-03", "Shipped", 499.0, false},
        {"403-\"2\"", "SKU\\B", "", "Pending", 1e-6, true},
    };
    r.leakage.unsettled_value = 499.000001;
    r.leakage.fee_outliers = {{"403-3", "SKU-A", 120.0, 40.0, 80.0}};
    r.leakage.fee_outlier_excess = 80.0;
    r.leakage.reimbursements_received = 1e15;
    r.leakage.weight_handling_reversals = 1e-7;
    r.leakage.pending_release = 5e-324;
    r.leakage.total_recoverable = 1.7976931348623157e308;
    // Positional fields; the product name carries a quote and a tab to escape, and
    // finalise_sku_row then fills the return rate.
    zt::SkuRow a{"SKU-A",   "Cotton \"Kurta\"\tBlue",
                 "B0ASIN1", 5,
                 2500.0,    2400.0,
                 300.0,     1,
                 500.0,     4,
                 2,         1,
                 1,         0,
                 4,         1,
                 0.0};
    zt::finalise_sku_row(a);
    // This row carries a newline in its name and a -0.0 among its amounts.
    zt::SkuRow b{"SKU\\B", "Steel bottle\n1 L", "", 0, 0.0, -0.0, 0.0, 0, 0.0, 0, 0, 0, 0, 1, 0, 0,
                 0.0};
    zt::finalise_sku_row(b);
    r.sku_breakdown = {a, b};
    // Computed from the rows, so the total matches the breakdown.
    r.total_units_sold = zt::total_units_sold(r.sku_breakdown);
    zt::StateRow kerala{"Kerala", 3, 1, 1, 0, 1, 0.0};
    zt::finalise_state_row(kerala);
    r.state_breakdown = {kerala, {"Unknown", 0, 0, 0, 0, 0, 0.0}};
    // The first line name holds byte 0xFF, which is never valid UTF-8, so the golden file records
    // how the writer treats such text; the second order has no lines at all.
    r.multi_sku_orders = {
        {"403-9",
         "Delivered",
         1234.5,
         {{"SKU-A", "Kurta \xFF\xC3(", "B0ASIN1", 1}, {"SKU\\B", "", "", 2}}},
        {"403-8", "Returned", -0.5, {}},
    };
    // The lists are missing columns, unknown columns, unrecognised charges and unreadable values.
    // The control character in a column name must be escaped, since JSON forbids raw characters
    // below 0x20 in strings.
    r.format_check = zt::build_format_check(
        {{"orders report", "ship-state", "Orders cannot be grouped by state."}},
        {{"transaction report", "extra\u0001col"}},
        {{"Order", "mystery fee", 3, -250.0}, {"Service Fee", "other", 1, 100.0}},
        {{"orders report", "item-price", 3, 12, "(86.85)", "Prices read as zero."},
         {"transaction report", "date/time", 1, 40, "3/25/2026 \"x\"", "Rows are undated."}});
    return r;
}

// ZT_UPDATE_GOLDEN=1 rewrites the golden file from the current output; review the diff.
void expect_golden(const std::string& json, const std::string& name) {
    // The write comes before the comparison, so in update mode the test passes. The temporary
    // stream is closed at the end of its statement, before read_fixture opens the file.
    if (std::getenv("ZT_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(fixture_path(name), std::ios::binary) << json;
    }
    EXPECT_EQ(json, read_fixture(name));
}

TEST(ReportJson, FullReportGolden) {
    const std::string json = zt::serialize_marketplace_report(full_report());
    expect_golden(json, "full.json");
    nlohmann::json parsed;
    // The output must also parse as JSON, despite the NaN, infinities and invalid bytes in the
    // report.
    EXPECT_NO_THROW(parsed = nlohmann::json::parse(json));
    EXPECT_TRUE(parsed.is_object());
}

TEST(ReportJson, EmptyReportGolden) {
    // A default report pins the shape and default value of every field.
    const std::string json = zt::serialize_marketplace_report(zt::MarketplaceReport{});
    expect_golden(json, "empty.json");
}

// The Flipkart path: four empty format lists, no account charges, no states.
TEST(ReportJson, FlipkartShape) {
    zt::MarketplaceReport r;
    r.marketplace = "flipkart";
    r.other_charges = zt::charge_summary({});
    r.format_check = zt::build_format_check({}, {}, {});
    const std::string json = zt::serialize_marketplace_report(std::move(r));
    // The raw strings fix key order, spacing and the -0.0 total of an empty charge list.
    EXPECT_NE(json.find(R"("otherCharges":{"lines":[],"total":-0.0})"), std::string::npos);
    EXPECT_NE(json.find(R"("stateBreakdown":[])"), std::string::npos);
    // With the optional fourth list left out, the check has four empty lists and a -0.0 total, and
    // is clean.
    EXPECT_NE(
        json.find(R"("formatCheck":{"missingColumns":[],"unknownColumns":[],)"
                  R"("unrecognisedCharges":[],"unreadableValues":[],"unrecognisedTotal":-0.0,)"
                  R"("clean":true})"),
        std::string::npos);
}

TEST(ReportJson, Preview) {
    // Absent dates and months are written as null, and the keys keep this order.
    EXPECT_EQ(zt::serialize_report_preview(zt::ReportPreview{}),
              R"({"rows":0,"firstDate":null,"lastDate":null,"month":null,"busiestMonth":null})");
    EXPECT_EQ(zt::serialize_report_preview(
                  zt::ReportPreview{1200, "2026-07-30", "2026-09-02", std::nullopt, "2026-08"}),
              R"({"rows":1200,"firstDate":"2026-07-30","lastDate":"2026-09-02","month":null,)"
              R"("busiestMonth":"2026-08"})");
}

TEST(ReportDerived, ChargeTotalSkipsBreakdownLines) {
    const zt::ChargeSummary fees = zt::charge_summary({
        zt::result_line("selling_fees", "Selling", 100.0),
        zt::result_line("fba_fees", "FBA", 20.5),
        zt::result_line("other_transaction_fees", "Other", 3.0),
        zt::result_line("other_adjustments", "Adjustments", -1.5),
        zt::of_which_line("weight_handling_fees", "of which", 1000.0),
        zt::of_which_line("cancellation_charges", "of which", 7.0),
    });
    // The total is 100 + 20.5 + 3 - 1.5 = 122; the 1000 and 7 breakdown lines are skipped.
    EXPECT_EQ(fees.total, 122.0);
    EXPECT_FALSE(fees.lines[0].of_which);
    EXPECT_TRUE(fees.lines[4].of_which);

    // These signs fit a sum that starts at -0.0. With no counted lines, or only -0.0, the total
    // stays -0.0, while adding +0.0 turns it into +0.0.
    EXPECT_TRUE(std::signbit(zt::charge_total({})));
    EXPECT_TRUE(std::signbit(zt::charge_total({zt::of_which_line("gst_on_fees", "GST", 5.0)})));
    EXPECT_TRUE(std::signbit(zt::charge_total({zt::result_line("x", "x", -0.0)})));
    EXPECT_FALSE(std::signbit(zt::charge_total({zt::result_line("x", "x", 0.0)})));

    zt::ChargeSummary summary;
    summary.lines.push_back(zt::result_line("other_fees", "Other fees", 2.0));
    summary.lines.push_back(zt::of_which_line("gst_on_fees", "GST on fees", 0.36));
    // finalise_charge_summary recomputes the total the same way, leaving out the 0.36 breakdown
    // line.
    zt::finalise_charge_summary(summary);
    EXPECT_EQ(summary.total, 2.0);
}

TEST(ReportDerived, OrderCounts) {
    struct Case {
        std::uint64_t total, delivered, in_transit, returned, rto, pending;
        std::uint64_t successful;
        double rate;
    };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // A total of zero gives a rate of 0.0 rather than a division. In the last case the counts add
    // up past the maximum, so successful clamps to it.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0.0},
        {10, 5, 2, 1, 1, 1, 8, 20.0},
        // The division comes first: 1 / 3 * 100, not 100 / 3.
        {3, 2, 0, 1, 0, 0, 2, 33.33333333333333},
        {max, max, 1, 0, 0, 1, max, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        zt::OrderCounts counts;
        counts.total = c.total;
        counts.delivered = c.delivered;
        counts.in_transit = c.in_transit;
        counts.returned = c.returned;
        counts.rto = c.rto;
        counts.pending = c.pending;
        zt::finalise_order_counts(counts);
        EXPECT_EQ(counts.successful, c.successful);
        EXPECT_EQ(counts.return_rate, c.rate);
    }
}

TEST(ReportDerived, RowRatesRevenueAndUnits) {
    zt::SkuRow sku;
    sku.orders_total = 3;
    sku.orders_returned = 1;
    zt::finalise_sku_row(sku);
    // 1 of 3 orders returned gives 33.33333333333333 percent; a zero or negative total gives 0.0
    // instead of dividing.
    EXPECT_EQ(sku.return_rate, 33.33333333333333);
    sku.orders_total = 0;
    zt::finalise_sku_row(sku);
    EXPECT_EQ(sku.return_rate, 0.0);
    sku.orders_total = -2;
    zt::finalise_sku_row(sku);
    EXPECT_EQ(sku.return_rate, 0.0);

    // Positional fields after the name; 2 of its 4 orders count as returns, giving 50 percent.
    zt::StateRow state{"Goa", 4, 1, 1, 1, 1, 0.0};
    zt::finalise_state_row(state);
    EXPECT_EQ(state.return_rate, 50.0);
    state.orders_total = 0;
    zt::finalise_state_row(state);
    EXPECT_EQ(state.return_rate, 0.0);

    zt::RevenueSummary revenue{1000.0, 50.0, -75.5, 0.0};
    zt::finalise_revenue(revenue);
    // Gross revenue is 1000 + 50 - 75.5 = 974.5.
    EXPECT_EQ(revenue.gross_revenue, 974.5);

    std::vector<zt::SkuRow> rows(3);
    rows[0].units_sold = 4;
    rows[1].units_sold = -1;
    rows[2].units_sold = 7;
    // Units are summed as signed values, 4 - 1 + 7 = 10, and an empty list gives 0.
    EXPECT_EQ(zt::total_units_sold(rows), 10);
    EXPECT_EQ(zt::total_units_sold({}), 0);
    rows[0].units_sold = std::numeric_limits<std::int64_t>::max();
    // With the first row at the maximum the sum clamps there: max - 1 + 7 stops at max.
    EXPECT_EQ(zt::total_units_sold(rows), std::numeric_limits<std::int64_t>::max());
}

TEST(ReportDerived, FormatCheck) {
    const auto check = zt::build_format_check(
        {}, {}, {{"t", "a", 1, -100.0}, {"t", "b", 1, 100.0}, {"t", "c", 2, -250.0}});
    // Charges come back as c (-250), a (-100), b (100), and the total 450 equals 250 + 100 + 100.
    ASSERT_EQ(check.unrecognised_charges.size(), 3u);
    EXPECT_EQ(check.unrecognised_charges[0].description, "c");
    EXPECT_EQ(check.unrecognised_charges[1].description, "a");
    EXPECT_EQ(check.unrecognised_charges[2].description, "b");
    EXPECT_EQ(check.unrecognised_total, 450.0);
    EXPECT_FALSE(check.clean);

    // Any non-empty list makes the check unclean, while the total stays -0.0 when there are no
    // charges.
    const auto one_unknown = zt::build_format_check({}, {{"orders report", "x"}}, {});
    EXPECT_FALSE(one_unknown.clean);
    EXPECT_TRUE(std::signbit(one_unknown.unrecognised_total));
    EXPECT_FALSE(zt::build_format_check({{"orders report", "x", "y"}}, {}, {}).clean);
    // Unreadable values are the optional fourth argument.
    const auto one_unreadable =
        zt::build_format_check({}, {}, {}, {{"orders report", "sku", 2, 5, "8.9E+12", "y"}});
    EXPECT_FALSE(one_unreadable.clean);
    EXPECT_TRUE(std::signbit(one_unreadable.unrecognised_total));

    // A NaN amount makes the total NaN rather than being skipped.
    const auto with_nan = zt::build_format_check(
        {}, {}, {{"t", "a", 1, 5.0}, {"t", "b", 1, std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_TRUE(std::isnan(with_nan.unrecognised_total));

    const auto clean = zt::build_format_check({}, {}, {});
    EXPECT_TRUE(clean.clean);
    // A clean check's total equals 0.0 but carries a minus sign.
    EXPECT_EQ(clean.unrecognised_total, 0.0);
    EXPECT_TRUE(std::signbit(clean.unrecognised_total));
}

}  // namespace

namespace {

// The bytes of the JSON that are not the report's texts.
std::int64_t non_text_bytes(const zt::MarketplaceReport& report) {
    // A copy is moved into the serializer so the caller's report stays intact. Subtracting the
    // counted text bytes leaves the bytes of keys, numbers, punctuation and nulls.
    zt::MarketplaceReport copy = report;
    return static_cast<std::int64_t>(zt::serialize_marketplace_report(std::move(copy)).size()) -
           static_cast<std::int64_t>(zt::report_text_json_bytes(report));
}

}  // namespace

// Every text the JSON writes is counted exactly as written: changing any one of them leaves the
// rest of the answer's size as it was.
TEST(ReportTextBudget, EveryWrittenTextIsCountedAsWritten) {
    const zt::MarketplaceReport base = full_report();
    // The baseline that every edited report must reproduce.
    const std::int64_t expected = non_text_bytes(base);
    using Set = void (*)(zt::MarketplaceReport&, const std::string&);
    // Captureless generic lambdas convert to the plain function pointer type Set, which lets one
    // table hold a setter for each text field.
    const struct {
        const char* field;
        Set set;
    } fields[] = {
        {"marketplace", [](auto& r, const auto& t) { r.marketplace = t; }},
        {"ordersDateRange", [](auto& r, const auto& t) { r.orders_date_range.start = t; }},
        {"ordersMonth", [](auto& r, const auto& t) { r.orders_month = t; }},
        {"dateRange", [](auto& r, const auto& t) { r.date_range.start = t; }},
        {"suggestedPaymentsEnd",
         [](auto& r, const auto& t) { r.coverage.suggested_payments_end = t; }},
        {"suggestedPaymentsStart",
         [](auto& r, const auto& t) { r.coverage.suggested_payments_start = t; }},
        {"fee key", [](auto& r, const auto& t) { r.fees.lines[0].key = t; }},
        {"charge label", [](auto& r, const auto& t) { r.other_charges.lines[1].label = t; }},
        {"unsettled orderId",
         [](auto& r, const auto& t) { r.leakage.unsettled_orders[1].order_id = t; }},
        {"unsettled sku", [](auto& r, const auto& t) { r.leakage.unsettled_orders[0].sku = t; }},
        {"unsettled date",
         [](auto& r, const auto& t) { r.leakage.unsettled_orders[0].purchase_date = t; }},
        {"unsettled status",
         [](auto& r, const auto& t) { r.leakage.unsettled_orders[1].status = t; }},
        {"outlier orderId", [](auto& r, const auto& t) { r.leakage.fee_outliers[0].order_id = t; }},
        {"outlier sku", [](auto& r, const auto& t) { r.leakage.fee_outliers[0].sku = t; }},
        {"sku", [](auto& r, const auto& t) { r.sku_breakdown[1].sku = t; }},
        {"productName", [](auto& r, const auto& t) { r.sku_breakdown[0].product_name = t; }},
        {"asin", [](auto& r, const auto& t) { r.sku_breakdown[1].asin = t; }},
        {"state", [](auto& r, const auto& t) { r.state_breakdown[0].state = t; }},
        {"multi orderId", [](auto& r, const auto& t) { r.multi_sku_orders[1].order_id = t; }},
        {"multi status", [](auto& r, const auto& t) { r.multi_sku_orders[0].status = t; }},
        {"line sku", [](auto& r, const auto& t) { r.multi_sku_orders[0].lines[1].sku = t; }},
        {"line name",
         [](auto& r, const auto& t) { r.multi_sku_orders[0].lines[0].product_name = t; }},
        {"line asin", [](auto& r, const auto& t) { r.multi_sku_orders[0].lines[1].asin = t; }},
        {"issue report",
         [](auto& r, const auto& t) { r.format_check.missing_columns[0].report = t; }},
        {"issue column",
         [](auto& r, const auto& t) { r.format_check.missing_columns[0].column = t; }},
        {"issue consequence",
         [](auto& r, const auto& t) { r.format_check.missing_columns[0].consequence = t; }},
        {"unknown report",
         [](auto& r, const auto& t) { r.format_check.unknown_columns[0].report = t; }},
        {"unknown column",
         [](auto& r, const auto& t) { r.format_check.unknown_columns[0].column = t; }},
        {"charge rowType",
         [](auto& r, const auto& t) { r.format_check.unrecognised_charges[1].row_type = t; }},
        {"charge description",
         [](auto& r, const auto& t) { r.format_check.unrecognised_charges[0].description = t; }},
        {"unreadable report",
         [](auto& r, const auto& t) { r.format_check.unreadable_values[0].report = t; }},
        {"unreadable column",
         [](auto& r, const auto& t) { r.format_check.unreadable_values[1].column = t; }},
        {"unreadable firstText",
         [](auto& r, const auto& t) { r.format_check.unreadable_values[0].first_text = t; }},
        {"unreadable consequence",
         [](auto& r, const auto& t) { r.format_check.unreadable_values[1].consequence = t; }},
    };
    // These texts stress escaping: empty, a quote and backslash, control characters, bytes that
    // are not valid UTF-8, multibyte characters, and 200 backslashes that double to 400 bytes when
    // escaped.
    const std::string texts[] = {"",          "a\"b\\c", "\x01\x1f\n",
                                 "\xFF\xC3(", "₹ — ok",  std::string(200, '\\')};
    for (const auto& field : fields) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(field.field) + " = " + testing::PrintToString(text));
            zt::MarketplaceReport changed = base;
            field.set(changed, text);
            // Only the text's own bytes may change, so the non-text size must stay at the baseline
            // for every field and text.
            EXPECT_EQ(non_text_bytes(changed), expected);
        }
    }
}

// A long text that many records share is counted at every place it is written.
TEST(ReportTextBudget, SharedTextCountsEveryTimeItIsWritten) {
    // 1000 backslashes escape to 2000 bytes, plus two quotes, giving 2002 at each of the four
    // places the SKU is written. Each unsettled order adds "o" (3 bytes quoted) and two empty
    // texts (2 each), and the SKU row adds two more empty texts.
    const zt::SharedText sku(std::string(1000, '\\'));
    zt::MarketplaceReport r;
    for (int i = 0; i < 3; ++i) r.leakage.unsettled_orders.push_back({"o", sku, "", "", 0, false});
    r.sku_breakdown.emplace_back().sku = sku;
    // The copies share one buffer, yet the count must still charge every place the text is
    // written.
    EXPECT_TRUE(r.sku_breakdown[0].sku.shares_storage_with(sku));
    EXPECT_EQ(zt::report_text_json_bytes(r) - zt::report_text_json_bytes(zt::MarketplaceReport{}),
              4 * 2002 + 3 * (3 + 2 + 2) + 2 + 2);
}

// At the budget the answer is the writer's, byte for byte; one byte less and it is refused.
TEST(ReportTextBudget, BudgetIsExactAndTheAnswerUnchanged) {
    // Exactly the counted size passes and returns the serializer's bytes; one byte less is refused
    // with this message.
    const std::uint64_t texts = zt::report_text_json_bytes(full_report());
    const std::string json = zt::serialize_marketplace_report(full_report());
    auto within = zt::marketplace_report_json(full_report(), texts);
    ASSERT_TRUE(within.ok());
    EXPECT_EQ(*within, json);
    EXPECT_EQ(*within, read_fixture("full.json"));
    auto over = zt::marketplace_report_json(full_report(), texts - 1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "The report is too large to show: its texts add up to more than 1 GB.");
    // Without an explicit limit, the default one accepts the empty report.
    auto empty = zt::marketplace_report_json(zt::MarketplaceReport{});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, read_fixture("empty.json"));
}
