// The transaction report reader: what each kind of row does to the totals, which rows the scope
// counts, the column checks and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/date_time.hpp"
#include "parser/orders_report.hpp"
#include "parser/report_kind.hpp"
#include "parser/report_refusals.hpp"
#include "parser/transactions_report.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;
using testing::ScratchDir;

// The full header in report order. report writes these names as the header line, and tests drop or
// add names to exercise the column checks.
const std::vector<std::string> kColumns = {"date/time",
                                           "type",
                                           "order id",
                                           "sku",
                                           "description",
                                           "quantity",
                                           "product sales",
                                           "shipping credits",
                                           "promotional rebates",
                                           "total sales tax liable(gst before adjusting tcs)",
                                           "tcs-cgst",
                                           "tcs-sgst",
                                           "tcs-igst",
                                           "tds (section 194-o)",
                                           "selling fees",
                                           "fba fees",
                                           "other transaction fees",
                                           "other",
                                           "total",
                                           "transaction status"};

using Row = std::map<std::string, std::string>;

// Quotes a CSV field and doubles each embedded quote, so a"b becomes "a""b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    return out + "\"";
}

// Writes the header, then one line per row, with every field quoted and an absent key written as
// "". Keys not among the columns are dropped, which is how a value under a removed column
// disappears. Lines end in a bare "\n".
std::string report(const std::vector<Row>& rows,
                   const std::vector<std::string>& columns = kColumns) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) out += (i ? "," : "") + quoted(columns[i]);
    out += "\n";
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto found = row.find(columns[i]);
            out += (i ? "," : "") + quoted(found == row.end() ? "" : found->second);
        }
        out += "\n";
    }
    return out;
}

// Every non-zero effect of a read, by name, so a table can state exactly what a row changes.
using Effects = std::map<std::string, double>;

// Flattens totals into named entries. A scalar appears only when it is non-zero or NaN, while
// every map, set and list entry appears even when zero. That is why case tables list zero SKU
// fields and -0.0 charges. Map equality compares doubles with ==, so -0.0 matches 0.0.
Effects effects(const TransactionTotals& t) {
    Effects e;
    auto put = [&](const std::string& name, double value) {
        if (value != 0.0 || std::isnan(value)) e[name] = value;
    };
    put("countedRows", static_cast<double>(t.counted_rows));
    put("productSales", t.product_sales);
    put("shippingCredits", t.shipping_credits);
    put("promotionalRebates", t.promotional_rebates);
    put("gstOnSales", t.gst_on_sales);
    put("tcs", t.tcs);
    put("tds", t.tds);
    put("sellingFees", t.selling_fees);
    put("fbaFees", t.fba_fees);
    put("otherTransactionFees", t.other_transaction_fees);
    put("otherFees", t.other_fees);
    put("weightHandlingFees", t.weight_handling_fees);
    put("weightHandlingReversals", t.weight_handling_reversals);
    put("cancellationCharges", t.cancellation_charges);
    put("adSpend", t.ad_spend);
    put("reimbursementsReceived", t.reimbursements_received);
    put("pendingRelease", t.pending_release);
    put("transfersToBank", t.transfers_to_bank);
    put("netSettlement", t.net_settlement);
    put("refundCount", static_cast<double>(t.refund_count));
    put("refundGrossAmount", t.refund_gross_amount);
    for (const auto& [key, amount] : t.account_charges) {
        e["accountCharges[" + std::string(key) + "]"] = amount;
    }
    for (const auto& [id, amount] : t.settlement_by_order) {
        e["settlementByOrder[" + std::string(id) + "]"] = amount;
    }
    // A set member is recorded with the value 1, so tables list it as present.
    for (std::string_view id : t.order_ids_seen) e["orderIdsSeen{" + std::string(id) + "}"] = 1;
    for (std::string_view id : t.refunded_order_ids) {
        e["refundedOrderIds{" + std::string(id) + "}"] = 1;
    }
    for (std::string_view id : t.reimbursed_order_ids) {
        e["reimbursedOrderIds{" + std::string(id) + "}"] = 1;
    }
    for (const auto& [sku, s] : t.sku_totals) {
        const std::string k = "sku[" + std::string(sku) + "].";
        e[k + "netProductSales"] = s.net_product_sales;
        e[k + "attributedFees"] = s.attributed_fees;
        e[k + "unitsRefunded"] = static_cast<double>(s.units_refunded);
        e[k + "refundAmount"] = s.refund_amount;
    }
    // The index is part of the name, so the order of the charge list is compared too.
    for (std::size_t i = 0; i < t.weight_handling_charges.size(); ++i) {
        const WeightHandlingCharge& w = t.weight_handling_charges[i];
        e["weightHandlingCharges[" + std::to_string(i) + "] " + std::string(w.order_id) + " " +
          std::string(w.sku)] = w.fee;
    }
    for (const auto& [key, tally] : t.unrecognised_charges) {
        const std::string k =
            "unrecognised[" + std::string(key.row_type) + "|" + std::string(key.description) + "].";
        e[k + "rows"] = static_cast<double>(tally.rows);
        e[k + "amount"] = tally.amount;
    }
    return e;
}

// kId has the three-group order-id shape. kCounted, the default counted set, holds only kId.
const std::string kId = "403-1234567-1234567";
const TextSet kCounted = {kId};

// Reads rows through report with a default month of 2026-08 and kCounted. A failed read records a
// test failure and returns empty totals, so the comparison that follows also fails.
TransactionTotals read_rows(const std::vector<Row>& rows,
                            std::optional<std::string> month = "2026-08",
                            const TextSet* counted = &kCounted) {
    TransactionScope scope;
    scope.orders_month = std::move(month);
    scope.counted_order_ids = counted;
    auto read = read_amazon_transactions_text(report(rows), scope);
    EXPECT_TRUE(read.ok()) << read.error();
    return read.ok() ? std::move(read).value() : TransactionTotals{};
}

struct RowCase {
    std::string name;
    std::vector<Row> rows;
    Effects effects;
};

// Each case is read on its own, so its effects are exactly what its rows change.
void check(const std::vector<RowCase>& cases, std::optional<std::string> month = "2026-08",
           const TextSet* counted = &kCounted) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(effects(read_rows(c.rows, month, counted)), c.effects);
    }
}

TEST(TransactionsReaderRows, EachKindOfRowChangesExactlyItsTotals) {
    // The date lies inside the default month 2026-08.
    const std::string d = "2 Aug 2026 10:00:00 AM UTC";
    const std::string sid = "settlementByOrder[" + kId + "]";
    const std::string seen = "orderIdsSeen{" + kId + "}";
    // Fees and withheld taxes become positive totals, while sales and rebates keep their sign. For
    // example, TCS of -4, -4 and -1 gives 9, and SKU A's attributed fees are 120 + 60 + 5 + 1 =
    // 186. The net settlement takes the total column as written, 766.26, not the sum of the other
    // columns. A row totalling 0 still records an accountCharges entry of -0.0. A refund quantity
    // written "2.0" counts no units. A transfer is logged as a positive payout and is not counted.
    check({
        {"order row: sums, fees, settlement and its SKU",
         {{{"date/time", d},
           {"type", "Order"},
           {"order id", kId},
           {"sku", "A"},
           {"product sales", "998.00"},
           {"shipping credits", "40"},
           {"promotional rebates", "-20"},
           {"total sales tax liable(gst before adjusting tcs)", "152.24"},
           {"tcs-cgst", "-4"},
           {"tcs-sgst", "-4"},
           {"tcs-igst", "-1"},
           {"tds (section 194-o)", "-9.98"},
           {"selling fees", "-120"},
           {"fba fees", "-60"},
           {"other transaction fees", "-5"},
           {"other", "-1"},
           {"total", "766.26"},
           {"transaction status", "Released"}}},
         {{"countedRows", 1},
          {"productSales", 998},
          {"shippingCredits", 40},
          {"promotionalRebates", -20},
          {"gstOnSales", 152.24},
          {"tcs", 9},
          {"tds", 9.98},
          {"sellingFees", 120},
          {"fbaFees", 60},
          {"otherTransactionFees", 5},
          {"otherFees", 1},
          {"netSettlement", 766.26},
          {sid, 766.26},
          {seen, 1},
          {"sku[A].netProductSales", 998},
          {"sku[A].attributedFees", 186},
          {"sku[A].unitsRefunded", 0},
          {"sku[A].refundAmount", 0}}},
        {"advertising without order id",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Cost of Advertising"},
           {"other", "-2284.00"},
           {"total", "-2284.00"}}},
         {{"countedRows", 1}, {"adSpend", 2284}}},
        {"advertising on an order row changes neither ad spend nor fees",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"order id", kId},
           {"description", "Cost of Advertising"},
           {"other", "-2284.00"},
           {"total", "-2284.00"}}},
         {{"countedRows", 1}, {"netSettlement", -2284}, {sid, -2284}, {seen, 1}}},
        {"storage fee by type",
         {{{"date/time", d},
           {"type", "FBA Inventory Fee"},
           {"description", "FBA storage fee"},
           {"other", "-1487.36"},
           {"total", "-1487.36"}}},
         {{"countedRows", 1}, {"accountCharges[storage_fees]", 1487.36}}},
        {"subscription",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Subscription"},
           {"other", "-1178.82"},
           {"total", "-1178.82"}}},
         {{"countedRows", 1}, {"accountCharges[subscription]", 1178.82}}},
        {"inbound pickup is another account charge",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "FBA Inbound Pickup Service"},
           {"other", "-826.00"},
           {"total", "-826.00"}}},
         {{"countedRows", 1}, {"accountCharges[other_account_charges]", 826}}},
        {"unknown storage description: storage fees and an unrecognised charge",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Storage Fee"},
           {"other", "-50"},
           {"total", "-50"}}},
         {{"countedRows", 1},
          {"accountCharges[storage_fees]", 50},
          {"unrecognised[Service Fee|Storage Fee].rows", 1},
          {"unrecognised[Service Fee|Storage Fee].amount", -50}}},
        {"tax withheld, adjustment and reimbursement types",
         {{{"date/time", d}, {"type", "Tax Withheld"}, {"description", "Other"}, {"total", "-3"}},
          {{"date/time", d}, {"type", "Adjustment"}, {"description", "Other"}, {"total", "-4"}},
          {{"date/time", d},
           {"type", "Liquidation reimbursement"},
           {"description", "Other"},
           {"total", "-6"}}},
         {{"countedRows", 3},
          {"accountCharges[tax_withheld]", 3},
          {"accountCharges[adjustments]", 4},
          {"accountCharges[reimbursements]", 6}}},
        {"recognised descriptions by prefix, any case",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "REIMBURSEMENT ISSUED FOR lost unit"},
           {"other", "-1"},
           {"total", "-1"}},
          {{"date/time", d},
           {"type", "Service Fee"},
           {"description", "FBA Removal Order: 12"},
           {"other", "-1"},
           {"total", "-1"}},
          {{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Safe-T claim ID 99"},
           {"other", "-1"},
           {"total", "-1"}}},
         {{"countedRows", 3}, {"accountCharges[other_account_charges]", 3}}},
        {"a charge of zero is never unrecognised",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Mystery"},
           {"other transaction fees", "2"},
           {"other", "-2"},
           {"total", "0"}}},
         {{"countedRows", 1}, {"accountCharges[other_account_charges]", -0.0}}},
        {"weight handling fee on a counted order with a SKU",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"order id", kId},
           {"sku", "A"},
           {"description", "Easy Ship Weight Handling Fees"},
           {"other transaction fees", "-61.36"},
           {"total", "-61.36"}}},
         {{"countedRows", 1},
          {"otherTransactionFees", 61.36},
          {"weightHandlingFees", 61.36},
          {"netSettlement", -61.36},
          {sid, -61.36},
          {seen, 1},
          {"sku[A].netProductSales", 0},
          {"sku[A].attributedFees", 61.36},
          {"sku[A].unitsRefunded", 0},
          {"sku[A].refundAmount", 0},
          {"weightHandlingCharges[0] " + kId + " A", 61.36}}},
        {"weight handling reversal",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"order id", kId},
           {"sku", "A"},
           {"description", "Easy Ship Weight Handling Fees"},
           {"other transaction fees", "61.36"},
           {"total", "61.36"}}},
         {{"countedRows", 1},
          {"otherTransactionFees", -61.36},
          {"weightHandlingReversals", 61.36},
          {"netSettlement", 61.36},
          {sid, 61.36},
          {seen, 1},
          {"sku[A].netProductSales", 0},
          {"sku[A].attributedFees", -61.36},
          {"sku[A].unitsRefunded", 0},
          {"sku[A].refundAmount", 0}}},
        {"cancellation charge",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"order id", kId},
           {"description", "Order Cancellation Charge"},
           {"other transaction fees", "-50"},
           {"total", "-50"}}},
         {{"countedRows", 1},
          {"otherTransactionFees", 50},
          {"cancellationCharges", 50},
          {"netSettlement", -50},
          {sid, -50},
          {seen, 1}}},
        {"reimbursement on an order: received, listed, no fee lines, no SKU fee",
         {{{"date/time", d},
           {"type", "Reimbursements"},
           {"order id", kId},
           {"sku", "A"},
           {"description", "FBA Inventory Reimbursement - Customer Return"},
           {"other", "450.18"},
           {"total", "450.18"}}},
         {{"countedRows", 1},
          {"reimbursementsReceived", 450.18},
          {"netSettlement", 450.18},
          {sid, 450.18},
          {seen, 1},
          {"reimbursedOrderIds{" + kId + "}", 1},
          {"sku[A].netProductSales", 0},
          {"sku[A].attributedFees", 0},
          {"sku[A].unitsRefunded", 0},
          {"sku[A].refundAmount", 0}}},
        {"refund with quantity -2",
         {{{"date/time", d},
           {"type", "Refund"},
           {"order id", kId},
           {"sku", "A"},
           {"quantity", "-2"},
           {"product sales", "-998"},
           {"total", "-998"}}},
         {{"countedRows", 1},
          {"productSales", -998},
          {"netSettlement", -998},
          {sid, -998},
          {seen, 1},
          {"refundCount", 1},
          {"refundGrossAmount", 998},
          {"refundedOrderIds{" + kId + "}", 1},
          {"sku[A].netProductSales", -998},
          {"sku[A].attributedFees", -0.0},
          {"sku[A].unitsRefunded", 2},
          {"sku[A].refundAmount", 998}}},
        {"refund quantity 2.0 counts no units",
         {{{"date/time", d},
           {"type", "refund"},
           {"order id", "R1"},
           {"sku", "A"},
           {"quantity", "2.0"},
           {"product sales", "-10"}}},
         {{"countedRows", 1},
          {"productSales", -10},
          {"refundCount", 1},
          {"refundGrossAmount", 10},
          {"refundedOrderIds{R1}", 1},
          {"accountCharges[other_account_charges]", -0.0},
          {"sku[A].netProductSales", -10},
          {"sku[A].attributedFees", -0.0},
          {"sku[A].unitsRefunded", 0},
          {"sku[A].refundAmount", 10}}},
        {"refund whose SKU comes only from its order id reaches no refund units",
         {{{"date/time", d},
           {"type", "Refund"},
           {"order id", kId},
           {"quantity", "-1"},
           {"product sales", "-5"}},
          {{"date/time", d}, {"type", "Order"}, {"order id", kId}, {"sku", "B"}}},
         {{"countedRows", 2},
          {"productSales", -5},
          {sid, 0},
          {seen, 1},
          {"refundCount", 1},
          {"refundGrossAmount", 5},
          {"refundedOrderIds{" + kId + "}", 1},
          {"sku[B].netProductSales", -5},
          {"sku[B].attributedFees", 0},
          {"sku[B].unitsRefunded", 0},
          {"sku[B].refundAmount", 0}}},
        {"pending release: deferred counts, released in any case and empty do not",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Other"},
           {"total", "-7"},
           {"transaction status", "Deferred"}},
          {{"date/time", d},
           {"type", "Service Fee"},
           {"description", "Other"},
           {"total", "-8"},
           {"transaction status", "RELEASED"}},
          {{"date/time", d}, {"type", "Service Fee"}, {"description", "Other"}, {"total", "-9"}}},
         {{"countedRows", 3},
          {"pendingRelease", -7},
          {"accountCharges[other_account_charges]", 24}}},
        {"transfer: paid out, not counted, whatever its date",
         {{{"date/time", "3 Jun 2025 1:00:00 AM UTC"}, {"type", "TRANSFER"}, {"total", "-5000"}}},
         {{"transfersToBank", 5000}}},
        {"unrecognised charge keeps type and description as written, order rows too",
         {{{"date/time", d},
           {"type", "Service Fee"},
           {"order id", kId},
           {"description", " Odd Fee "},
           {"other transaction fees", "-3"}},
          {{"date/time", d},
           {"type", "Order"},
           {"order id", kId},
           {"description", "Odd Fee"},
           {"other", "-3"}}},
         {{"countedRows", 2},
          {"otherTransactionFees", 3},
          {"otherFees", 3},
          {sid, 0},
          {seen, 1},
          {"unrecognised[Service Fee|Odd Fee].rows", 1},
          {"unrecognised[Service Fee|Odd Fee].amount", -3}}},
    });
}

// Both SKU B rows set the fallback SKU for kId's id-only fee row, even though the fee row comes
// first in the file.
TEST(TransactionsReaderRows, SkuOfARowWithoutOneComesFromTheFirstRowOfItsOrder) {
    // Both ids are counted, so the counted-set check does not exclude any of these rows.
    const TextSet counted = {kId, "403-7654321-7654321"};
    const std::string d = "2 Aug 2026 10:00:00 AM UTC";
    auto t = read_rows(
        {
            {{"date/time", d}, {"type", "Service Fee"}, {"order id", kId}, {"selling fees", "-9"}},
            {{"date/time", d}, {"type", "Order"}, {"order id", kId}, {"sku", "B"}},
            {{"date/time", d}, {"type", "Order"}, {"order id", kId}, {"sku", "C"}},
            {{"date/time", "1 Jan 2020 1:00:00 AM"},
             {"type", "Order"},
             {"order id", "X-1"},
             {"sku", "D"}},
            {{"date/time", d},
             {"type", "Service Fee"},
             {"order id", "X-1"},
             {"description", "Weight Handling"},
             {"other", "-2"}},
        },
        "2026-08", &counted);
    ASSERT_TRUE(t.sku_totals.contains("B"));
    // The selling fee of -9 becomes +9 on B, the SKU of kId's first row that names one.
    EXPECT_EQ(t.sku_totals.at("B").attributed_fees, 9.0);
    // C is listed with a zero fee. -0.0 compares equal to 0.0.
    EXPECT_EQ(t.sku_totals.at("C").attributed_fees, -0.0);
    // "X-1" is not order-shaped: its first row is of another month, yet it maps the SKU, and its
    // weight-handling charge is listed although the id is no Amazon order id.
    EXPECT_EQ(t.sku_totals.at("D").attributed_fees, 2.0);
    ASSERT_EQ(t.weight_handling_charges.size(), 1u);
    EXPECT_EQ(t.weight_handling_charges[0].order_id, "X-1");
    EXPECT_EQ(t.weight_handling_charges[0].sku, "D");
    EXPECT_EQ(t.weight_handling_charges[0].fee, 2.0);
}

// Rows with an order-shaped id are counted only if the id is in the counted set. All other rows
// are counted by their date's month.
TEST(TransactionsReaderScope, OrderRowsByTheCountedIdsTheRestByTheMonth) {
    const std::string august = "2 Aug 2026 10:00:00 AM UTC";
    const std::string july = "31 Jul 2026 11:59:59 PM UTC";
    const std::string other = "403-7654321-7654321";
    auto row = [](std::string date, std::string id) {
        return Row{{"date/time", std::move(date)},
                   {"type", "Service Fee"},
                   {"order id", std::move(id)},
                   {"total", "-1"}};
    };
    // An empty set and a null pointer both leave order-shaped ids uncounted.
    const TextSet empty;
    struct Case {
        std::string name;
        Row row;
        std::optional<std::string> month;
        const TextSet* counted;
        std::uint64_t counted_rows;
    };
    // An id with six digits in its last group is not order-shaped, so its row is judged by date:
    // in July it is excluded, in August it is counted. A row with no date, an unreadable date or
    // no orders month is counted. 2026-08-01T02:00:00+05:30 is 2026-07-31 20:30 UTC, so it falls
    // in 2026-07.
    const std::vector<Case> cases = {
        {"counted id in the month", row(august, kId), "2026-08", &kCounted, 1},
        {"counted id dated in another month", row(july, kId), "2026-08", &kCounted, 1},
        {"uncounted id inside the month", row(august, other), "2026-08", &kCounted, 0},
        {"order-shaped id with an empty counted set", row(august, kId), "2026-08", &empty, 0},
        {"order-shaped id with no set at all", row(august, kId), "2026-08", nullptr, 0},
        {"no order id, same month", row(august, ""), "2026-08", &empty, 1},
        {"no order id, the month before", row(july, ""), "2026-08", &kCounted, 0},
        {"no order id, no date", row("", ""), "2026-08", &kCounted, 1},
        {"no order id, unreadable date", row("sometime", ""), "2026-08", &kCounted, 1},
        {"no order id, no orders month", row(july, ""), std::nullopt, &kCounted, 1},
        {"letters in the first group are order-shaped", row(august, "S01-1234567-1234567"),
         "2026-08", &kCounted, 0},
        {"six digits in the last group are not", row(july, "403-1234567-123456"), "2026-08",
         &kCounted, 0},
        {"six digits in the last group, in the month", row(august, "403-1234567-123456"), "2026-08",
         &kCounted, 1},
        {"offset date moved into the month", row("2026-08-01T02:00:00+05:30", ""), "2026-07",
         &kCounted, 1},
        {"transfer inside the month is never counted",
         Row{{"date/time", august}, {"type", "Transfer"}, {"total", "-1"}}, "2026-08", &kCounted,
         0},
        {"transfer with a counted order id is never counted",
         Row{{"date/time", august}, {"type", "transfer"}, {"order id", kId}, {"total", "-1"}},
         "2026-08", &kCounted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = read_rows({c.row}, c.month, c.counted);
        EXPECT_EQ(t.counted_rows, c.counted_rows);
    }
}

// The accepted shape is three hyphen-separated groups of 3, 7 and 7 characters. The last two
// groups must be digits, and the first group may hold letters. Wrong lengths, another separator,
// an extra group, a non-digit in a later group, a non-ASCII first group or empty text all fail.
TEST(TransactionsReaderScope, OrderShapedIds) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"403-1234567-1234567", true},        {"S01-1234567-1234567", true},
        {"abc-0000000-9999999", true},        {"403-1234567-123456", false},
        {"403-1234567-1234567-1", false},     {"", false},
        {"403-123456A-1234567", false},       {"40-31234567-1234567", false},
        {"4\xC3\xA9-1234567-1234567", false}, {"403 1234567 1234567", false},
        {"4031234567-1234567", false},
    };
    for (const auto& [text, shaped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(looks_like_order_id(text), shaped);
    }
}

// The payment range spans every dated row, including the transfer and the July fee that falls
// outside the counted scope, while only the August fee is counted.
TEST(TransactionsReaderRows, PaymentsRangeCoversTransfersAndExcludedRows) {
    auto t = read_rows({
        {{"date/time", "5 Sep 2026 1:00:00 AM UTC"}, {"type", "Transfer"}, {"total", "-1"}},
        {{"date/time", "1 Jul 2026 1:00:00 AM UTC"}, {"type", "Service Fee"}, {"total", "-1"}},
        {{"date/time", "2 Aug 2026 1:00:00 AM UTC"}, {"type", "Service Fee"}, {"total", "-1"}},
    });
    EXPECT_EQ(t.counted_rows, 1u);
    ASSERT_TRUE(t.first_payment_at && t.last_payment_at);
    EXPECT_EQ(format_date(*t.first_payment_at), "2026-07-01");
    EXPECT_EQ(format_date(*t.last_payment_at), "2026-09-05");
}

// A missing optional column is reported once with its consequence, and the read still succeeds.
// report drops the row's shipping value because its column is absent, so shipping credits read 0.
TEST(TransactionsReaderColumns, OptionalColumnsAreReportedRequiredOnesRefuse) {
    std::vector<std::string> without_shipping;
    for (const std::string& c : kColumns) {
        if (c != "shipping credits") without_shipping.push_back(c);
    }
    // "settlement id" is absent from the expected unknown list below, so the reader treats it as
    // known.
    without_shipping.push_back("settlement id");
    without_shipping.push_back("Colour ");
    without_shipping.push_back("order  state");
    TransactionScope scope;
    auto read = read_amazon_transactions_text(
        report({{{"type", "Order"}, {"shipping credits", "40"}, {"product sales", "1"}}},
               without_shipping),
        scope);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->shipping_credits, 0.0);
    EXPECT_EQ(read->product_sales, 1.0);
    ASSERT_EQ(read->missing_columns.size(), 1u);
    EXPECT_EQ(read->missing_columns[0].report, "transaction report");
    EXPECT_EQ(read->missing_columns[0].column, "shipping credits");
    EXPECT_EQ(read->missing_columns[0].consequence,
              "Shipping credits are left out of revenue, understating it.");
    std::vector<std::string> unknown;
    for (const UnknownColumn& u : read->unknown_columns) unknown.push_back(u.column);
    // Unknown names are lowercased and trimmed at the ends, while the inner double space is kept.
    EXPECT_EQ(unknown, (std::vector<std::string>{"colour", "order  state"}));

    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // Missing required columns are named in the order type, product sales, selling fees, total.
    const std::vector<Case> failures = {
        {"no total", "\"date/time\",\"type\",\"product sales\",\"selling fees\"\n",
         "This does not look like an Amazon transaction report \xE2\x80\x94 it is missing the "
         "total column. Check you picked the right file."},
        {"only date/time", "\"date/time\"\n",
         "This does not look like an Amazon transaction report \xE2\x80\x94 it is missing the "
         "type, product sales, selling fees, total columns. Check you picked the right file."},
        {"a record of invalid UTF-8, no partial result",
         report({{{"type", "Order"}}, {{"type", "Ord\xE2\x82"}}}),
         not_utf8_text("transaction report", 3)},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        auto failed = read_amazon_transactions_text(c.text, scope);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.error);
    }
}

TEST(TransactionsReaderFiles, FailuresOfTheFileAreAnsweredUnchanged) {
    ScratchDir dir;
    TransactionScope scope;
    struct Case {
        std::string name;
        std::string path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing file", dir.path("absent.csv"), "No such file or directory"},
        {"no header row", dir.write("a.csv", "date/time,type,total\n1,2,3\n"),
         "Could not find the header row (expected a column starting with \"date/time\")"},
        {"invalid UTF-8 anywhere", dir.write("b.csv", "\xFF\n" + report({})),
         not_utf8_text("transaction report", 1)},
        {"the header row without its quotes",
         dir.write("c.csv", "Preamble\ndate/time,type,product sales,selling fees,total\n1,2,3\n"),
         resaved_transactions_text(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_amazon_transactions(c.path, scope);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

// The file is streamed, not held: it must read as the located, rejoined text does in memory,
// failures included, wherever a chunk of the read ends.
TEST(TransactionsReaderFiles, TheFileReadsAsItsLocatedTextInMemory) {
    ScratchDir dir;
    TransactionScope scope;
    scope.counted_order_ids = &kCounted;
    const std::string header = report({});
    // The same header, ending in CRLF.
    const std::string crlf_header = header.substr(0, header.size() - 1) + "\r\n";
    const auto row = [](const std::string& type, const std::string& description,
                        const std::string& end) {
        // Writes the date, type, a fixed order id, SKU and description, then "7" for every column
        // from index 5 onward.
        std::string line = "\"2 Aug 2026 1:00:00 AM UTC\"," + quoted(type) +
                           ",\"403-1234567-1234567\",\"SKU-1\"," + quoted(description);
        for (std::size_t i = 5; i < kColumns.size(); ++i) line += ",\"7\"";
        return line + end;
    };
    // The preamble is longer than a single chunk of the streamed read.
    const std::string long_preamble(70000, 'p');
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"line ends inside a quoted description",
         "Preamble\r\n" + crlf_header + row("Service Fee", "two\r\nlines\r\r\nand\r", "\r\n") +
             row("Order", "plain", "\r\r\n")},
        {"byte-order mark and a preamble longer than a read",
         "\xEF\xBB\xBF" + long_preamble + "\n" + header + row("Refund", "r", "\n")},
        {"header as the last line, no line end",
         "x\r\n" + crlf_header.substr(0, crlf_header.size() - 2)},
        {"a quote that never closes, up to the last line end",
         crlf_header + row("Service Fee", "open", "") + ",\"unclosed\r\nstill\r\n"},
        {"missing columns, valid", "\"date/time\",\"type\"\r\nx,y\r\n"},
        {"missing columns, invalid UTF-8 later", "\"date/time\",\"type\"\nx,\xFF\n"},
        {"invalid UTF-8 in a long preamble", long_preamble + "\xC3\n" + header},
        {"no header, invalid UTF-8", long_preamble + "\n\xFF"},
        {"no header, ends in CR", long_preamble + "\r"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("t.csv", c.file);
        auto located = locate_transactions_header(path);
        // The expected result is the in-memory read of the located text, or the locate error
        // unchanged.
        auto expected = located.ok() ? read_amazon_transactions_text(*located, scope)
                                     : Result<TransactionTotals>(fail(located.error()));
        auto read = read_amazon_transactions(path, scope);
        // On a mismatch, prints the error of whichever result failed.
        ASSERT_EQ(read.ok(), expected.ok()) << (read.ok() ? expected.error() : read.error());
        if (!read.ok()) {
            EXPECT_EQ(read.error(), expected.error());
            continue;
        }
        // The payment range end, the column names and their consequences are not compared here;
        // only these fields and counts are.
        EXPECT_EQ(effects(*read), effects(*expected));
        EXPECT_EQ(read->first_payment_at, expected->first_payment_at);
        EXPECT_EQ(read->missing_columns.size(), expected->missing_columns.size());
        EXPECT_EQ(read->unknown_columns.size(), expected->unknown_columns.size());
    }
}

// The scope the orders report of a pair gives its transaction report.
TransactionScope scope_of(const AmazonOrders& orders) {
    TransactionScope scope;
    // The month with the most orders becomes the scope month. counted_order_ids points into
    // orders, so orders must outlive every read that uses this scope.
    scope.orders_month = dominant_key(orders.month_counts);
    scope.counted_order_ids = &orders.counted_order_ids;
    return scope;
}

TEST(TransactionsReaderRows, TensOfThousandsOfDistinctDescriptionsKeepTheirEffects) {
    // The facts of each distinct description are kept up to a bound; past it they are worked out
    // row by row, with the same effects.
    std::vector<Row> rows;
    const auto fee = [](const std::string& description, const std::string& amount) {
        return Row{{"date/time", "5 Aug 2026 10:00:00 AM UTC"},
                   {"type", "Service Fee"},
                   {"description", description},
                   {"other", amount},
                   {"total", amount}};
    };
    // There are enough distinct descriptions to pass the kept-facts bound.
    constexpr int kDistinct = 70000;
    for (int i = 0; i < kDistinct; ++i) rows.push_back(fee("Fee kind " + std::to_string(i), "-1"));
    rows.push_back(fee("Cost of Advertising", "-5"));
    rows.push_back(fee("Cost of Advertising", "-5"));
    rows.push_back(fee("Easy Ship Weight Handling Fees", "-3"));
    rows.push_back(fee("Fee kind 7", "-1"));
    rows.push_back(fee("Fee kind last", "-2"));
    const TransactionTotals t = read_rows(rows);
    // All 70,005 rows are counted.
    EXPECT_EQ(t.counted_rows, kDistinct + 5u);
    EXPECT_EQ(t.ad_spend, 10.0);
    EXPECT_EQ(t.weight_handling_fees, 3.0);
    // The 70,000 fee kinds plus "Fee kind last" are unrecognised. "Fee kind 7" repeats an existing
    // key, and advertising and weight handling are recognised.
    EXPECT_EQ(t.unrecognised_charges.size(), kDistinct + 1u);
    // The repeated description adds to its first tally: 2 rows, -2 in total.
    const ChargeTally& again = t.unrecognised_charges.at({"Service Fee", "Fee kind 7"});
    EXPECT_EQ(again.rows, 2u);
    EXPECT_EQ(again.amount, -2.0);
    EXPECT_EQ(t.unrecognised_charges.at({"Service Fee", "Fee kind last"}).amount, -2.0);
    double account_charges = 0.0;
    for (const auto& [key, amount] : t.account_charges) account_charges += amount;
    // The sum is 70,000 for the distinct kinds, 3 for the weight-handling row without an order id,
    // 1 for the repeat of "Fee kind 7" and 2 for "Fee kind last", 70,006 in all. Advertising adds
    // nothing here.
    EXPECT_EQ(account_charges, kDistinct + 3.0 + 1.0 + 2.0);
}

TEST(TransactionsReaderFixture, ThePairReadsAsOneReconciledMonth) {
    // The orders report supplies the month and counted ids that scope the transaction read.
    auto orders = read_amazon_orders(fixture_path("month_with_edge_rows/orders.txt"));
    ASSERT_TRUE(orders.ok()) << orders.error();
    auto read = read_amazon_transactions(fixture_path("month_with_edge_rows/transactions.csv"),
                                         scope_of(*orders));
    ASSERT_TRUE(read.ok()) << read.error();
    const TransactionTotals& t = *read;

    // 18 rows: one transfer, one order outside the counted set, one service fee of June.
    EXPECT_EQ(t.counted_rows, 15u);
    EXPECT_EQ(format_date(*t.first_payment_at), "2026-06-30");
    EXPECT_EQ(format_date(*t.last_payment_at), "2026-08-03");
    EXPECT_EQ(t.transfers_to_bank, 5000.0);
    // The product sales net to 798.
    EXPECT_EQ(t.product_sales, 998.0 + 499.0 - 998.0 + 299.0);
    EXPECT_EQ(t.ad_spend, 2284.0);
    EXPECT_EQ(t.weight_handling_fees, 61.36);
    EXPECT_EQ(t.weight_handling_reversals, 61.36);
    EXPECT_EQ(t.cancellation_charges, 50.0);
    EXPECT_EQ(t.reimbursements_received, 450.18);
    EXPECT_EQ(t.pending_release, 259.0);
    EXPECT_EQ(t.refund_count, 1u);
    EXPECT_EQ(t.refund_gross_amount, 998.0);
    // Account charges group by key: storage combines the typed fee and the unrecognised "Storage
    // Fee", and subscription combines two rows.
    const std::map<std::string_view, double> account = {
        {"adjustments", 5.0},
        {"other_account_charges", 826.0},
        {"storage_fees", 1487.36 + 50.0},
        {"subscription", 1178.82 + 10.0},
    };
    EXPECT_EQ(t.account_charges, account);
    ASSERT_EQ(t.unrecognised_charges.size(), 1u);
    EXPECT_EQ(t.unrecognised_charges.begin()->first.description, "Storage Fee");
    ASSERT_EQ(t.weight_handling_charges.size(), 1u);
    EXPECT_EQ(t.weight_handling_charges[0].order_id, "407-1111111-0000001");
    EXPECT_EQ(t.weight_handling_charges[0].sku, "MUG-1");
    EXPECT_EQ(t.sku_totals.at("MUG-1").units_refunded, 2);
    EXPECT_EQ(t.sku_totals.at("CUP-2").net_product_sales, 299.0);
    EXPECT_TRUE(t.reimbursed_order_ids.contains("407-1111111-0000007"));
    EXPECT_FALSE(t.order_ids_seen.contains("403-9999999-9999999"));
    // Only five order ids are seen; the uncounted order's id is not among them.
    EXPECT_EQ(t.order_ids_seen.size(), 5u);
    EXPECT_TRUE(t.missing_columns.empty());
    EXPECT_TRUE(t.unknown_columns.empty());
}

TEST(TransactionsReaderFixture, FindingTheIdsInTheOrdersPoolGivesTheSameTotals) {
    auto orders = read_amazon_orders(fixture_path("month_with_edge_rows/orders.txt"));
    ASSERT_TRUE(orders.ok()) << orders.error();
    TransactionScope scope = scope_of(*orders);
    const std::string path = fixture_path("month_with_edge_rows/transactions.csv");
    auto own = read_amazon_transactions(path, scope);
    // Reading with the orders' text pool must not change any effect.
    scope.texts = orders->texts;
    auto shared = read_amazon_transactions(path, scope);
    ASSERT_TRUE(own.ok()) << own.error();
    ASSERT_TRUE(shared.ok()) << shared.error();
    EXPECT_EQ(effects(*shared), effects(*own));
    // Guards against both reads passing by being empty.
    EXPECT_FALSE(effects(*own).empty());
}

}  // namespace
}  // namespace zt
