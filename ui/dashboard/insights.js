// The "What needs attention" findings of one month, worked out from the report and the seller's
// cost rows. Thresholds compare the exact numbers; only the texts round them.

import { formatCount, formatRupees } from "../data/format.js";
import { costMap, percentOf, skuProfitRow, fixed } from "./profit.js";

export const SEVERITY_RANK = { critical: 0, warning: 1, good: 2 };

export function feeLineAmount(report, key) {
  const line = (report.fees?.lines ?? []).find((l) => l.key === key);
  return line ? line.amount : 0;
}

const whole = (x) => fixed(x, 0);
const plural = (n, one, many) => (n === 1 ? one : many);

export function buildInsights(report, skuCosts) {
  const costs = costMap(skuCosts);
  const gross = report.revenue?.grossRevenue ?? 0;
  const share = (x) => percentOf(x, gross);
  const skus = report.skuBreakdown ?? [];
  const costed = skus.filter((row) => costs.has(row.sku)).map((row) => skuProfitRow(row, costs));
  const uncosted = skus.filter((row) => !costs.has(row.sku));
  const counts = report.orderCounts;
  const leakage = report.leakage;
  const coverage = report.coverage;
  const found = [];
  const add = (id, severity, title, detail) => found.push({ id, severity, title, detail });

  const adShare = share(report.adSpend);
  if (report.adSpend > 0 && adShare >= 20) {
    add(
      "ad-spend",
      adShare >= 30 ? "critical" : "warning",
      `Advertising is ${whole(adShare)}% of revenue`,
      `${formatRupees(report.adSpend)} on ads against ${formatRupees(gross)} of sales. Anything above roughly 15% needs the margin to support it.`,
    );
  }

  const feeShare = share(report.fees.total);
  if (feeShare >= 35) {
    add(
      "fees",
      "warning",
      `Marketplace fees take ${whole(feeShare)}% of revenue`,
      `${formatRupees(report.fees.total)} in marketplace fees, of which ${formatRupees(feeLineAmount(report, "weight_handling_fees"))} is weight handling.`,
    );
  }

  const losing = costed.filter((row) => row.profit < 0).sort((a, b) => a.profit - b.profit);
  if (losing.length > 0) {
    const worst = losing[0];
    add(
      "loss-making-sku",
      "critical",
      losing.length === 1
        ? `${worst.sku} is losing money`
        : `${formatCount(losing.length)} SKUs are losing money`,
      `${worst.sku} is the worst at ${formatRupees(worst.profit)} after fees and cost of goods. Reprice it, cut its ads, or stop selling it.`,
    );
  }

  if (counts.total > 0 && counts.returnRate >= 10) {
    add(
      "return-rate",
      counts.returnRate >= 20 ? "critical" : "warning",
      `${whole(counts.returnRate)}% of orders came back`,
      `${formatCount(counts.returned)} returned by buyers and ${formatCount(counts.rto)} sent back by the courier, out of ${formatCount(counts.total)} orders. Each one still cost you fees and shipping.`,
    );
  }

  const cancelledShare = percentOf(counts.cancelled, counts.total);
  if (cancelledShare >= 10) {
    add(
      "cancellations",
      "warning",
      `${whole(cancelledShare)}% of orders were cancelled`,
      `${formatCount(counts.cancelled)} of ${formatCount(counts.total)}. High cancellations usually mean stock-outs or slow dispatch.`,
    );
  }

  if (leakage.totalRecoverable > 0) {
    const n = leakage.unsettledOrders.length;
    add(
      "recoverable",
      "warning",
      `${formatRupees(leakage.totalRecoverable)} shipped but never settled`,
      `${formatCount(n)} ${plural(n, "order", "orders")} Amazon has not paid for. Raise a case before the claim window closes.`,
    );
  }

  if (uncosted.length > 0) {
    const n = uncosted.length;
    add(
      "missing-costs",
      "warning",
      n === 1 ? "1 SKU have no cost price" : `${formatCount(n)} SKUs have no cost price`,
      "Their cost counts as ₹0, so the profit above is better than the truth. Add prices in the SKU cost manager.",
    );
  }

  const reexport = `Re-export payments from ${coverage.suggestedPaymentsStart} through ${coverage.suggestedPaymentsEnd}.`;
  if (coverage.ordersBeforePaymentsStart > 0) {
    const n = coverage.ordersBeforePaymentsStart;
    add(
      "coverage-start",
      "critical",
      "The payments file starts after the month did",
      n === 1
        ? `1 order were placed before it begins, so its payout is missing entirely — the profit above is not this month's. ${reexport}`
        : `${formatCount(n)} orders were placed before it begins, so their payouts are missing entirely — the profit above is not this month's. ${reexport}`,
    );
  } else if (coverage.sufficient === false) {
    add(
      "coverage",
      "critical",
      "The payments file does not cover the whole month",
      `It ends ${coverage.trailingDays} days after the last order. Re-export through ${coverage.suggestedPaymentsEnd} — revenue is understated until you do.`,
    );
  }

  if (found.length === 0) {
    // The strongest: highest profit, the first in report order among equals.
    const best = costed.reduce(
      (top, row) => (top === null || row.profit > top.profit ? row : top),
      null,
    );
    add(
      "all-clear",
      "good",
      "Nothing needs attention this month",
      best
        ? `${best.sku} is your strongest performer at ${formatRupees(best.profit)}.`
        : "Fees, returns and advertising are all within normal ranges.",
    );
  }

  return found.sort((a, b) => SEVERITY_RANK[a.severity] - SEVERITY_RANK[b.severity]);
}
