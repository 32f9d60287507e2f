// The profit figures of one month: the dashboard, the insights and the CSV report all take them
// from here, so the three can never disagree.

import { savedLandedCost } from "../data/costs.js";
import { formatCount, formatRupees, roundHalfAway } from "../data/format.js";

// SKU -> landed cost per unit. A SKU without a saved cost row, or whose row holds a value that
// is not a number, has no entry.
export function costMap(skuCosts) {
  const map = new Map();
  for (const row of skuCosts ?? []) {
    const landed = savedLandedCost(row);
    if (landed !== null) map.set(row.sku, landed);
  }
  return map;
}

// a / b × 100, or 0 when the base is not above 0.
export function percentOf(value, base) {
  return base > 0 ? (value / base) * 100 : 0;
}

// Profit of one SKU from its product sales, attributed fees and cost of goods.
export function skuProfitRow(row, costs) {
  const hasCost = costs.has(row.sku);
  const unitCost = hasCost ? costs.get(row.sku) : 0;
  const cogs = row.unitsKept * unitCost;
  const profit = row.netProductSales - row.attributedFees - cogs;
  return {
    ...row,
    hasCost,
    landedCost: unitCost,
    cogs,
    profit,
    feePct: percentOf(row.attributedFees, row.netProductSales),
    marginPct: percentOf(profit, row.netProductSales),
    returnPct: row.returnRate,
  };
}

// Highest profit first; equal profits keep the report's order (Array.prototype.sort is stable).
export function byProfitDescending(rows) {
  return [...rows].sort((a, b) => b.profit - a.profit);
}

export function profitFigures(report, skuCosts) {
  const costs = costMap(skuCosts);
  const skus = report.skuBreakdown ?? [];
  const rows = skus.map((row) => skuProfitRow(row, costs));
  const cogs = rows.reduce((sum, row) => sum + row.cogs, 0);
  const unitsKept = skus.reduce((sum, row) => sum + row.unitsKept, 0);
  const uncosted = skus.filter((row) => !costs.has(row.sku));
  const grossRevenue = report.revenue?.grossRevenue ?? 0;
  const adSpend = report.adSpend ?? 0;
  const netProfit = report.netSettlementTotal - adSpend - (report.otherCharges?.total ?? 0) - cogs;
  return {
    costs,
    cogs,
    unitsKept,
    uncosted,
    netProfit,
    marginPct: percentOf(netProfit, grossRevenue),
    roiPct: percentOf(netProfit, cogs),
    tacosPct: percentOf(adSpend, grossRevenue),
    // ROI means nothing while any SKU's cost is unknown or nothing was costed at all.
    showRoi: cogs > 0 && uncosted.length === 0,
    showTacos: adSpend > 0,
    skuRows: byProfitDescending(rows),
  };
}

// "{value / base × 100 with 0 decimals}%", or "—" without a positive base.
export function formatShare(value, base, decimals = 0) {
  return base > 0 ? `${fixed((value / base) * 100, decimals)}%` : "—";
}

// Fixed decimals, the nearest with a tie going away from zero, by the rounding of the money
// format; the sign follows the number as it does there (-0.004 gives -0.00).
export function fixed(value, decimals) {
  const text = Math.abs(roundHalfAway(value, decimals)).toFixed(decimals);
  return value < 0 ? `-${text}` : text;
}

export function profitLossLines(report, figures) {
  const lines = [
    {
      label: "Amazon settled for this month's orders",
      amount: report.netSettlementTotal,
      emphasis: "opening",
      hint:
        `What Amazon paid across the ${formatCount(report.orderCounts.total)} orders placed this month, after every ` +
        "fee, GST, TCS and TDS it had already deducted. This is the figure to check against your payouts.",
    },
  ];
  if (report.adSpend > 0) {
    lines.push({
      label: "Advertising",
      amount: report.adSpend,
      deduct: true,
      hint:
        "Sponsored ads billed this month. Billed to the account rather than to any one order, so it is " +
        "deducted here rather than buried in fees.",
    });
  }
  const other = report.otherCharges ?? { lines: [], total: 0 };
  if (other.total !== 0) {
    const line = { label: "Other account charges", amount: other.total, deduct: true };
    if (other.lines.length > 0) {
      line.hint = other.lines
        .map((l) => `${l.label.toLowerCase()} ${formatRupees(l.amount)}`)
        .join(", ");
    }
    lines.push(line);
  }
  lines.push({
    label: "Cost of goods",
    amount: figures.cogs,
    deduct: true,
    hint:
      `Your cost price for the ${formatCount(figures.unitsKept)} units that stayed sold. Returned and courier-returned ` +
      "stock comes back to you, so it costs nothing here — except units Amazon wrote off and paid you " +
      "for, which are gone and are charged.",
  });
  lines.push({
    label: figures.netProfit >= 0 ? "Net profit" : "Net loss",
    amount: figures.netProfit,
    emphasis: "total",
  });
  return lines;
}
