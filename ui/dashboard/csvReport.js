// The "Profit & Reconciliation Report": the whole month as the dashboard sees it, as one CSV text
// that a spreadsheet opens directly. The byte-order mark is added by write_text_file, not here.

import { invoke } from "../data/host.js";
import { saveDialog as showSaveDialog } from "../data/plugins.js";
import { formatMonth } from "../data/format.js";
import { fixed, profitFigures } from "./profit.js";

// One cell: whole numbers plainly, other numbers with two decimals, texts quoted only when needed.
export function csvCell(value) {
  if (value === null || value === undefined) return "";
  if (typeof value === "number") {
    if (!Number.isFinite(value)) return "0";
    // BigInt keeps large whole numbers out of exponent form and writes -0 as 0.
    if (Number.isInteger(value)) return BigInt(value).toString();
    return fixed(value, 2);
  }
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

// A charge written as a negative number; an amount missing from a stored report stays missing.
const negated = (amount) => (amount == null ? amount : -amount);

const shareCell = (count, total) => (total > 0 ? `${fixed((count / total) * 100, 1)}%` : "");

export function buildReportCsv(report, skuCosts, label, today = new Date()) {
  const figures = profitFigures(report, skuCosts);
  const costRows = new Map((skuCosts ?? []).map((row) => [row.sku, row]));
  const counts = report.orderCounts;
  const coverage = report.coverage;
  const leakage = report.leakage;
  const fees = report.fees;
  const taxes = report.taxes;
  const rows = [];
  const row = (...cells) => rows.push(cells);
  const blank = () => rows.push([]);

  row("Zentally - Profit & Reconciliation Report");
  row("Marketplace", label);
  row("Order month", report.ordersMonth ? formatMonth(report.ordersMonth) : "(spans months)");
  row("Order period start", report.ordersDateRange?.start ?? "");
  row("Order period end", report.ordersDateRange?.end ?? "");
  row("Payments covered from", report.dateRange?.start ?? "");
  row("Payments covered to", report.dateRange?.end ?? "");
  row("Generated", today.toISOString().slice(0, 10));
  row("Currency", "INR");
  row("Units sold", report.totalUnitsSold);
  row("Transaction rows processed", report.transactionRowsProcessed);
  if (coverage.sufficient === false) {
    row(
      "WARNING",
      coverage.ordersBeforePaymentsStart > 0
        ? `Payments start after the month did: ${coverage.ordersBeforePaymentsStart} orders were placed before the file begins and their payouts are missing entirely. Re-export payments from ${coverage.suggestedPaymentsStart} through ${coverage.suggestedPaymentsEnd}.`
        : `Payments end only ${coverage.trailingDays} days after the last order. Figures are incomplete - re-export payments through ${coverage.suggestedPaymentsEnd}.`,
    );
  }
  blank();

  row("ORDERS");
  row("Outcome", "Orders", "Share of total");
  row("Total orders received", counts.total, "");
  for (const [name, count] of [
    ["Delivered", counts.delivered],
    ["In transit", counts.inTransit],
    ["Pending", counts.pending],
    ["Returned by buyer", counts.returned],
    ["Courier return (RTO)", counts.rto],
    ["Cancelled", counts.cancelled],
    ["Other", counts.other],
    ["Successful (out and not returned)", counts.successful],
  ]) {
    row(name, count, shareCell(count, counts.total));
  }
  row("Return rate (returned + RTO)", "", `${fixed(counts.returnRate ?? 0, 1)}%`);
  row("Counted below (not cancelled)", report.ordersProcessed, "");
  blank();

  row("PROFIT & LOSS");
  row("Line item", "Amount");
  row("Product sales", report.revenue.productSales);
  row("Shipping credits", report.revenue.shippingCredits);
  row("Promotional rebates", report.revenue.promotionalRebates);
  row("Gross revenue", report.revenue.grossRevenue);
  row(`${label} fees`, negated(fees.total));
  row("Advertising", negated(report.adSpend));
  row("Other account charges", negated(report.otherCharges.total));
  row("TCS", negated(taxes.tcs));
  row("TDS (Section 194-O)", negated(taxes.tds));
  row("Cost of goods sold", -figures.cogs);
  row("Net profit", figures.netProfit);
  blank();

  row("FEE BREAKDOWN");
  row("Fee type", "Amount");
  for (const line of fees.lines.filter((l) => !l.ofWhich)) row(line.label, line.amount);
  row(`Total ${label} fees`, fees.total);
  for (const line of fees.lines.filter((l) => l.ofWhich)) row(line.label, line.amount);
  row("Advertising (billed separately, not a marketplace fee)", report.adSpend);
  blank();

  row("TAX SUMMARY (for your accountant)");
  row("Item", "Amount");
  row("GST collected on sales (informational, not a seller cost)", taxes.gstOnSales);
  row("GST on Amazon fees", "included in the fee amounts above, not charged again");
  row("TCS collected at source (sum of TCS-CGST + TCS-SGST + TCS-IGST)", taxes.tcs);
  row("TDS deducted (Section 194-O)", taxes.tds);
  row("TCS + TDS withheld (already deducted from settlement)", taxes.tcs + taxes.tds);
  blank();

  row("SETTLEMENT RECONCILIATION");
  row("Item", "Amount");
  row("Net settled this period", report.netSettlementTotal);
  row("Transferred to bank", report.transfersToBank);
  row("Difference (not yet released)", report.netSettlementTotal - report.transfersToBank);
  blank();

  row("SKU PROFITABILITY");
  row(
    "SKU",
    "Product name",
    "ASIN",
    "Orders",
    "Units sold",
    "Units kept (COGS basis)",
    "Units returned",
    "Returned orders",
    "Courier returns",
    "Return %",
    "Net product sales",
    "Fees attributed",
    "Fee %",
    "Cost price (goods)",
    "GST %",
    "Packing",
    "Others",
    "Total cost price",
    "COGS",
    "Net profit",
    "Margin %",
    "Cost price entered",
  );
  for (const sku of figures.skuRows) {
    // A row that gives no cost is written as no row.
    const cost = sku.hasCost ? costRows.get(sku.sku) : null;
    row(
      sku.sku,
      sku.productName,
      sku.asin,
      sku.ordersTotal,
      sku.unitsSold,
      sku.unitsKept,
      sku.unitsReturned,
      sku.ordersReturned,
      sku.ordersRto,
      sku.returnRate,
      sku.netProductSales,
      sku.attributedFees,
      sku.feePct,
      cost ? cost.cost_price : 0,
      cost ? cost.gst_percent : 0,
      cost ? cost.packing_cost : 0,
      cost ? cost.other_cost : 0,
      sku.landedCost,
      sku.cogs,
      sku.profit,
      sku.marginPct,
      sku.hasCost ? "yes" : "no - COGS counted as 0",
    );
  }
  blank();
  row("Advertising is account-level and is not split across SKUs, so it is excluded above.");
  blank();

  row("MONEY TO CHASE");
  row("Item", "Amount", "Count");
  row("Shipped but never settled", leakage.totalRecoverable, leakage.unsettledOrders.length);
  row(
    "Fee variance to review (NOT confirmed as owed)",
    leakage.feeOutlierExcess,
    leakage.feeOutliers.length,
  );
  row("Settled but not yet released to bank", leakage.pendingRelease, "");
  row("Reimbursements already received", leakage.reimbursementsReceived, "");
  row("Weight handling fees already reversed by Amazon", leakage.weightHandlingReversals, "");
  blank();

  if (leakage.unsettledOrders.length > 0) {
    row("ORDERS WITH NO PAYOUT");
    row("Order ID", "SKU", "Purchase date", "Status", "Value", "Value is estimated");
    for (const o of leakage.unsettledOrders) {
      row(
        o.orderId,
        o.sku,
        o.purchaseDate,
        o.status,
        o.itemPrice,
        o.priceIsEstimated ? "yes - SKU average used" : "no",
      );
    }
    blank();
  }

  if (report.multiSkuOrders.length > 0) {
    row("MULTI-SKU ORDERS");
    row("One settlement covers the whole order, so profit cannot be split per SKU.");
    row("Order ID", "Status", "Settlement", "SKU", "ASIN", "Units", "Product name");
    for (const order of report.multiSkuOrders) {
      order.lines.forEach((line, i) => {
        const head = i === 0 ? [order.orderId, order.status, order.settlement] : ["", "", ""];
        row(...head, line.sku, line.asin, line.units, line.productName);
      });
    }
    blank();
  }

  if (leakage.feeOutliers.length > 0) {
    row("FEE VARIANCE TO REVIEW");
    row(
      "A higher weight slab can be a legitimate delivery-zone difference. Verify before claiming.",
    );
    row("Order ID", "SKU", "Fee charged", "Typical fee for SKU", "Excess");
    for (const f of leakage.feeOutliers)
      row(f.orderId, f.sku, f.feeCharged, f.typicalFee, f.excess);
  }

  return rows.map((cells) => cells.map(csvCell).join(",")).join("\r\n");
}

export function reportCsvFileName(report, label) {
  const name = label.toLowerCase();
  if (report.ordersMonth) return `zentally-${name}-${report.ordersMonth}.csv`;
  const start = report.ordersDateRange?.start || report.dateRange?.start || "start";
  const end = report.ordersDateRange?.end || report.dateRange?.end || "end";
  return `zentally-${name}-${start}-to-${end}.csv`;
}

// Answers the path written, or null when the seller cancels the save dialog. A failing dialog or
// write rejects with its message unchanged.
export async function saveReportCsv(report, skuCosts, label, deps = {}) {
  const saveDialog = deps.saveDialog ?? showSaveDialog;
  const call = deps.invoke ?? invoke;
  const path = await saveDialog({
    defaultPath: reportCsvFileName(report, label),
    filters: [{ name: "CSV spreadsheet", extensions: ["csv"] }],
  });
  if (!path) return null;
  const contents = buildReportCsv(report, skuCosts, label, deps.today ?? new Date());
  await call("write_text_file", { path, contents });
  return path;
}

// The dashboard's export step: the message to show, or null when the seller cancelled.
// A command's refusal arrives as its text; an error object reads "Error: {message}".
export async function exportReportCsv(report, skuCosts, label, deps = {}) {
  try {
    const path = await saveReportCsv(report, skuCosts, label, deps);
    return path ? { kind: "ok", text: `Saved to ${path}` } : null;
  } catch (failure) {
    return {
      kind: "error",
      text: `Export failed: ${typeof failure === "string" ? failure : String(failure)}`,
    };
  }
}
