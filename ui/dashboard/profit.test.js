import { describe, expect, test } from "vitest";
import { formatShare, profitFigures, profitLossLines } from "./profit.js";
import { cost, makeReport, skuRow } from "./testReport.js";

describe("profitFigures", () => {
  test("cost of goods, net profit, margin, ROI and TACoS from the settlement and the cost rows", () => {
    const report = makeReport({ adSpend: 1000, otherCharges: { lines: [], total: 250 } });
    // 7 kept × (100 × 1.18 + 5 + 2 = 125) = 875; B-2: 4 kept × 50 = 200.
    const f = profitFigures(report, [cost("A-1", 100, 18, 5, 2), cost("B-2", 50)]);
    expect(f.cogs).toBe(1075);
    expect(f.unitsKept).toBe(11);
    expect(f.netProfit).toBe(7000 - 1000 - 250 - 1075);
    expect(f.marginPct).toBeCloseTo(46.75, 10);
    expect(f.roiPct).toBeCloseTo((4675 / 1075) * 100, 10);
    expect(f.tacosPct).toBe(10);
    expect(f.showRoi).toBe(true);
    expect(f.showTacos).toBe(true);
    expect(f.uncosted).toEqual([]);
  });

  test.each([
    {
      name: "one SKU without a cost hides ROI",
      costs: [cost("A-1", 100)],
      showRoi: false,
      uncosted: ["B-2"],
    },
    { name: "no costs at all", costs: [], showRoi: false, uncosted: ["A-1", "B-2"] },
    {
      name: "every SKU costed",
      costs: [cost("A-1", 10), cost("B-2", 10)],
      showRoi: true,
      uncosted: [],
    },
  ])("$name", ({ costs, showRoi, uncosted }) => {
    const f = profitFigures(makeReport(), costs);
    expect(f.showRoi).toBe(showRoi);
    expect(f.uncosted.map((r) => r.sku)).toEqual(uncosted);
  });

  test("a cost row holding a value that is not a number counts as no cost", () => {
    const report = makeReport({ adSpend: 1000 });
    const damaged = { ...cost("A-1", 100), cost_price: "abc" };
    const f = profitFigures(report, [damaged, cost("B-2", 50)]);
    // Only B-2's 4 kept × 50.
    expect(f.cogs).toBe(200);
    expect(f.netProfit).toBe(7000 - 1000 - 200);
    expect(f.uncosted.map((r) => r.sku)).toEqual(["A-1"]);
    expect(f.showRoi).toBe(false);
    const a1 = f.skuRows.find((r) => r.sku === "A-1");
    expect([a1.hasCost, a1.landedCost, a1.cogs, a1.profit]).toEqual([false, 0, 0, 6400]);
    const figures = [f.marginPct, f.roiPct, f.tacosPct, ...f.skuRows.map((r) => r.marginPct)];
    expect(figures.every(Number.isFinite)).toBe(true);
  });

  test("all units returned: cost of goods 0, so ROI 0 and hidden", () => {
    const report = makeReport({
      skuBreakdown: [skuRow("A-1", { unitsSold: 2, netProductSales: 100 })],
    });
    const f = profitFigures(report, [cost("A-1", 100)]);
    expect(f.cogs).toBe(0);
    expect(f.roiPct).toBe(0);
    expect(f.showRoi).toBe(false);
  });

  test("zero or negative bases give 0, never NaN or Infinity", () => {
    const report = makeReport({
      revenue: { productSales: 0, shippingCredits: 0, promotionalRebates: -50, grossRevenue: -50 },
      adSpend: 100,
      skuBreakdown: [skuRow("Z", { netProductSales: 0, attributedFees: 30, unitsKept: 0 })],
    });
    const f = profitFigures(report, []);
    expect([f.marginPct, f.roiPct, f.tacosPct]).toEqual([0, 0, 0]);
    expect(f.skuRows[0].feePct).toBe(0);
    expect(f.skuRows[0].marginPct).toBe(0);
  });

  test("SKU rows are ordered by profit, highest first, equal profits in report order", () => {
    const report = makeReport({
      skuBreakdown: [
        skuRow("a", { netProductSales: 100 }),
        skuRow("b", { netProductSales: 300 }),
        skuRow("c", { netProductSales: 100 }),
        skuRow("d", { netProductSales: 300, attributedFees: 0 }),
        skuRow("e", { netProductSales: -5 }),
      ],
    });
    expect(profitFigures(report, []).skuRows.map((r) => r.sku)).toEqual(["b", "d", "a", "c", "e"]);
  });

  test("a SKU row carries its cost, profit and percentages", () => {
    const [top] = profitFigures(makeReport(), [cost("A-1", 100, 18, 5, 2)]).skuRows;
    expect(top).toMatchObject({
      sku: "A-1",
      hasCost: true,
      landedCost: 125,
      cogs: 875,
      profit: 5525,
      feePct: 20,
      returnPct: 0,
    });
    expect(top.marginPct).toBeCloseTo(69.0625, 10);
  });
});

describe("formatShare", () => {
  test.each([
    [1, 3, "33%"],
    [1, 8, "13%"], // 12.5 rounds away from zero
    [5, 5, "100%"],
    [3, 0, "—"],
    [3, -1, "—"],
  ])("%d of %d is %s", (value, base, want) => {
    expect(formatShare(value, base)).toBe(want);
  });
});

describe("profitLossLines", () => {
  test("every line when advertising and account charges are present", () => {
    const report = makeReport({
      adSpend: 1000,
      otherCharges: {
        lines: [
          { key: "storage_fees", label: "Storage fees", amount: 300, ofWhich: false },
          { key: "reimbursements", label: "Reimbursements", amount: -50, ofWhich: false },
        ],
        total: 250,
      },
    });
    const lines = profitLossLines(
      report,
      profitFigures(report, [cost("A-1", 100), cost("B-2", 10)]),
    );
    expect(lines.map((l) => [l.label, l.amount, l.emphasis, l.deduct])).toEqual([
      ["Amazon settled for this month's orders", 7000, "opening", undefined],
      ["Advertising", 1000, undefined, true],
      ["Other account charges", 250, undefined, true],
      ["Cost of goods", 740, undefined, true],
      ["Net profit", 5010, "total", undefined],
    ]);
    expect(lines[0].hint).toBe(
      "What Amazon paid across the 10 orders placed this month, after every fee, GST, TCS and TDS it had already deducted. This is the figure to check against your payouts.",
    );
    expect(lines[2].hint).toBe("storage fees ₹300, reimbursements −₹50");
    expect(lines[3].hint).toMatch(/^Your cost price for the 11 units that stayed sold\./);
  });

  test("no advertising or account charges: those lines are left out; a loss is named", () => {
    const report = makeReport({ netSettlementTotal: 500 });
    const lines = profitLossLines(
      report,
      profitFigures(report, [cost("A-1", 100), cost("B-2", 50)]),
    );
    expect(lines.map((l) => l.label)).toEqual([
      "Amazon settled for this month's orders",
      "Cost of goods",
      "Net loss",
    ]);
    expect(lines.at(-1).amount).toBe(500 - 900);
  });

  test("account charges without lines have no hint", () => {
    const report = makeReport({ otherCharges: { lines: [], total: 40 } });
    const line = profitLossLines(report, profitFigures(report, [])).find(
      (l) => l.label === "Other account charges",
    );
    expect(line).not.toHaveProperty("hint");
  });
});

test("the hints write counts with Indian digit grouping", () => {
  const report = makeReport({
    orderCounts: { ...makeReport().orderCounts, total: 123456 },
    skuBreakdown: [skuRow("A-1", { unitsKept: 1234567 })],
  });
  const [opening, goods] = profitLossLines(report, profitFigures(report, []));
  expect(opening.hint).toMatch(/^What Amazon paid across the 1,23,456 orders placed this month/);
  expect(goods.hint).toMatch(/^Your cost price for the 12,34,567 units that stayed sold\./);
});
