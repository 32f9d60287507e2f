// The dashboard's texts and the choices behind them, apart from how they are drawn.

import {
  formatCount,
  formatDate,
  formatDateRange,
  formatMonth,
  formatRupees,
} from "../data/format.js";
import { fixed, formatShare } from "./profit.js";

export { formatCount };

const plural = (n, one, many) => (n === 1 ? one : many);

export function dashboardTitle(report) {
  return report.ordersMonth ? formatMonth(report.ordersMonth) : "Profit dashboard";
}

export function dashboardSubtitle(report, label) {
  const base = report.ordersMonth
    ? label
    : `Orders ${formatDateRange(report.ordersDateRange)} · ${label}`;
  return report.dateRange?.end ? `${base} · payments to ${formatDate(report.dateRange.end)}` : base;
}

export function headlineSummary(report, figures) {
  return (
    `${fixed(figures.marginPct, 1)}% margin on ${formatRupees(report.revenue.grossRevenue)} of sales ` +
    `across ${formatCount(report.orderCounts.total)} orders`
  );
}

// Percentage cell of a profit-and-loss row; null when the table has no percentage column.
export function profitLossShare(line, basis) {
  if (!(typeof basis === "number" && basis > 0)) return null;
  if (line.emphasis === "opening") return "";
  return `${fixed((line.amount / basis) * 100, 1)}%`;
}

export function profitLossAmount(line) {
  const text = formatRupees(Math.abs(line.amount));
  return line.deduct ? `\u2212${text}` : text;
}

export function orderTiles(orderCounts, unitsKept) {
  const c = orderCounts;
  const total = c.total;
  const ratio = (n) => (total > 0 ? n / total : 0);
  const tile = (label, value, fields = {}) => ({
    label,
    value,
    share: formatShare(value, total),
    ...fields,
  });
  const tiles = [
    { label: "Total orders", value: total, strong: true },
    tile("Delivered", c.delivered),
  ];
  if (c.inTransit > 0) tiles.push(tile("In transit", c.inTransit));
  if (c.pending > 0) tiles.push(tile("Pending", c.pending));
  tiles.push(
    tile("Returned", c.returned, {
      info:
        "Found by matching refunds in the payments file, not only the order status, which is why this can be " +
        `higher than Amazon's own order list. Cost of goods is charged only on the ${formatCount(unitsKept)} units that stayed sold.`,
      tone: total > 0 && ratio(c.returned) >= 0.05 ? "bad" : undefined,
    }),
    tile("Courier return", c.rto, {
      info: "Sent back by the courier before it reached the buyer (RTO).",
      tone: total > 0 && ratio(c.rto) >= 0.05 ? "bad" : undefined,
    }),
    tile("Cancelled", c.cancelled, {
      tone: total > 0 && ratio(c.cancelled) >= 0.1 ? "bad" : undefined,
    }),
  );
  if (c.other > 0) tiles.push(tile("Other", c.other));
  return tiles;
}

export const UNSETTLED_ROWS_SHOWN = 8;

// The "Money to chase" section, or null when there is nothing to chase.
export function moneyToChase(leakage) {
  const outliers = leakage.feeOutliers ?? [];
  const unsettled = leakage.unsettledOrders ?? [];
  if (!(leakage.totalRecoverable > 0) && outliers.length === 0) return null;
  const info =
    outliers.length > 0
      ? "Fee variance is not counted as owed: a higher weight slab can be a legitimate delivery-zone difference. " +
        `Amazon reimbursed ${formatRupees(leakage.reimbursementsReceived)} and reversed ` +
        `${formatRupees(leakage.weightHandlingReversals)} in handling fees this period.`
      : "Orders that shipped but never settled are worth raising with Seller Support.";
  return {
    info,
    tiles: [
      {
        label: "Shipped, never settled",
        value: formatRupees(leakage.totalRecoverable),
        sub: `${formatCount(unsettled.length)} ${plural(unsettled.length, "order", "orders")}`,
        accent: true,
      },
      {
        label: "Fee variance to review",
        value: formatRupees(leakage.feeOutlierExcess),
        sub: `${formatCount(outliers.length)} charges above SKU norm`,
      },
      {
        label: "Settled, not yet in bank",
        value: formatRupees(leakage.pendingRelease),
        sub: "Awaiting release",
      },
    ],
    unsettled: unsettled.slice(0, UNSETTLED_ROWS_SHOWN),
  };
}

// Cells of one SKU profitability row.
export function skuCells(row) {
  return {
    units: formatCount(row.unitsSold),
    netSales: formatRupees(row.netProductSales),
    fees: `${fixed(row.feePct, 0)}%`,
    returns: `${fixed(row.returnPct, 0)}%`,
    returnsHigh: row.returnPct >= 20,
    perUnit: row.unitsKept > 0 ? formatRupees(row.profit / row.unitsKept) : "—",
    margin:
      row.netProductSales > 0 ? `${fixed((row.profit / row.netProductSales) * 100, 0)}%` : "—",
    profit: formatRupees(row.profit),
    loss: row.profit < 0,
  };
}

export function trailingDaysText(coverage) {
  return `${coverage.trailingDays ?? "—"} days`;
}

export function unitsText(units) {
  return `${formatCount(units)} ${plural(units, "unit", "units")}`;
}

export function multiSkuIntro(n) {
  return n === 1
    ? "One order contained more than one SKU."
    : `${formatCount(n)} orders contained more than one SKU.`;
}

export function chargeRowsText(charge) {
  return `${charge.rowType} · ${formatCount(charge.rows)} ${plural(charge.rows, "row", "rows")}`;
}

export function newColumnsToggle(n, open) {
  return `${open ? "Hide" : "Show"} the ${formatCount(n)} new ${plural(n, "column", "columns")} in your files`;
}

// What one column's unreadable cells were: how many, where the first stands and what it held.
export function unreadableCellsText(value) {
  const cells = `${formatCount(value.cells)} ${plural(value.cells, "cell", "cells")}`;
  return {
    before: `${cells} of the `,
    column: value.column,
    after:
      ` column in the ${value.report} could not be read — the first, on line ${value.firstLine}, ` +
      `reads “${value.firstText}”.`,
  };
}
