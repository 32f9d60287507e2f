import { describe, expect, test } from "vitest";
import { buildInsights, feeLineAmount } from "./insights.js";
import { cost, makeReport, skuRow } from "./testReport.js";

// A quiet month: every rule below its threshold, both SKUs costed and profitable.
const quietCounts = {
  total: 10,
  delivered: 10,
  inTransit: 0,
  returned: 0,
  rto: 0,
  cancelled: 0,
  pending: 0,
  other: 0,
  successful: 10,
  returnRate: 0,
};
const quiet = (overrides = {}) => makeReport({ orderCounts: quietCounts, ...overrides });
const costs = [cost("A-1", 100), cost("B-2", 50)];
const ids = (list) => list.map((i) => i.id);
const only = (report, skuCosts = costs) => {
  const list = buildInsights(report, skuCosts);
  expect(list).toHaveLength(1);
  return list[0];
};

describe("buildInsights thresholds", () => {
  test.each([
    { name: "ads at 19.99%", adSpend: 1999, want: null },
    { name: "ads at 19.6% (would read 20%)", adSpend: 1960, want: null },
    { name: "ads at exactly 20%", adSpend: 2000, want: "warning" },
    { name: "ads at 29.99%", adSpend: 2999, want: "warning" },
    { name: "ads at exactly 30%", adSpend: 3000, want: "critical" },
  ])("$name", ({ adSpend, want }) => {
    const found = buildInsights(quiet({ adSpend }), costs).find((i) => i.id === "ad-spend");
    expect(found?.severity ?? null).toBe(want);
  });

  test("the ad-spend texts", () => {
    expect(buildInsights(quiet({ adSpend: 3000 }), costs)[0]).toEqual({
      id: "ad-spend",
      severity: "critical",
      title: "Advertising is 30% of revenue",
      detail:
        "₹3,000 on ads against ₹10,000 of sales. Anything above roughly 15% needs the margin to support it.",
    });
  });

  test.each([
    [3499, false],
    [3500, true],
  ])("fees of %d against 10,000 of revenue: insight %s", (total, fires) => {
    const report = quiet({ fees: { ...makeReport().fees, total } });
    expect(ids(buildInsights(report, costs)).includes("fees")).toBe(fires);
  });

  test("the fee detail names weight handling, ₹0 when the report has no such line", () => {
    const withLine = quiet({ fees: { ...makeReport().fees, total: 4000 } });
    expect(buildInsights(withLine, costs)[0].detail).toBe(
      "₹4,000 in marketplace fees, of which ₹300 is weight handling.",
    );
    const flipkart = quiet({
      fees: {
        lines: [{ key: "commission", label: "Commission", amount: 4000, ofWhich: false }],
        total: 4000,
      },
    });
    expect(buildInsights(flipkart, costs)[0]).toMatchObject({
      title: "Marketplace fees take 40% of revenue",
      detail: "₹4,000 in marketplace fees, of which ₹0 is weight handling.",
    });
  });

  test.each([
    { returnRate: 9.99, want: null },
    { returnRate: 10, want: "warning" },
    { returnRate: 19.99, want: "warning" },
    { returnRate: 20, want: "critical" },
  ])("return rate $returnRate", ({ returnRate, want }) => {
    const report = quiet({ orderCounts: { ...quietCounts, returned: 2, rto: 1, returnRate } });
    const found = buildInsights(report, costs).find((i) => i.id === "return-rate");
    expect(found?.severity ?? null).toBe(want);
  });

  test("return-rate texts, and no insight without orders", () => {
    const report = quiet({ orderCounts: { ...quietCounts, returned: 2, rto: 1, returnRate: 30 } });
    expect(buildInsights(report, costs)[0]).toMatchObject({
      title: "30% of orders came back",
      detail:
        "2 returned by buyers and 1 sent back by the courier, out of 10 orders. Each one still cost you fees and shipping.",
    });
    const empty = quiet({
      orderCounts: { ...quietCounts, total: 0, delivered: 0, returnRate: 50 },
    });
    expect(ids(buildInsights(empty, costs))).not.toContain("return-rate");
  });

  test.each([
    [0, false],
    [1, true], // 1 of 10 is exactly 10%
  ])("%d cancelled of 10", (cancelled, fires) => {
    const report = quiet({ orderCounts: { ...quietCounts, delivered: 10 - cancelled, cancelled } });
    const found = buildInsights(report, costs).find((i) => i.id === "cancellations");
    expect(Boolean(found)).toBe(fires);
    if (fires)
      expect(found).toMatchObject({
        title: "10% of orders were cancelled",
        detail: "1 of 10. High cancellations usually mean stock-outs or slow dispatch.",
      });
  });

  test("gross revenue 0: no share-based insight, cancellations still use the order total", () => {
    const report = quiet({
      revenue: { productSales: 0, shippingCredits: 0, promotionalRebates: 0, grossRevenue: 0 },
      adSpend: 5000,
      fees: { ...makeReport().fees, total: 5000 },
      orderCounts: { ...quietCounts, delivered: 5, cancelled: 5 },
    });
    expect(ids(buildInsights(report, costs))).toEqual(["cancellations"]);
  });
});

describe("losing SKUs and costs", () => {
  const losing = (...profits) =>
    quiet({
      skuBreakdown: profits.map(([sku, sales]) =>
        skuRow(sku, { netProductSales: sales, unitsKept: 1 }),
      ),
    });

  test("exactly one losing SKU is named in the title", () => {
    const found = buildInsights(losing(["A-1", 50], ["B-2", 500]), costs)[0];
    expect(found).toEqual({
      id: "loss-making-sku",
      severity: "critical",
      title: "A-1 is losing money",
      detail:
        "A-1 is the worst at −₹50 after fees and cost of goods. Reprice it, cut its ads, or stop selling it.",
    });
  });

  test("several: counted in the title, the most negative named", () => {
    const found = buildInsights(losing(["A-1", 90], ["B-2", 0]), costs)[0];
    expect(found.title).toBe("2 SKUs are losing money");
    expect(found.detail).toMatch(/^B-2 is the worst at −₹50 /);
  });

  test("a SKU without a cost never loses money; it only counts as missing a cost", () => {
    const report = losing(["A-1", 500], ["NEW", -900]);
    const found = buildInsights(report, costs);
    expect(ids(found)).toEqual(["missing-costs"]);
    expect(found[0]).toEqual({
      id: "missing-costs",
      severity: "warning",
      title: "1 SKU have no cost price",
      detail:
        "Their cost counts as ₹0, so the profit above is better than the truth. Add prices in the SKU cost manager.",
    });
    expect(buildInsights(report, [])[0].title).toBe("2 SKUs have no cost price");
  });
});

// Counts are grouped the way the dashboard groups order counts.
describe("large counts", () => {
  const skus = (n, fields) => Array.from({ length: n }, (_, i) => skuRow(`S-${i}`, fields));
  test.each([
    {
      what: "uncosted SKUs",
      report: quiet({ skuBreakdown: skus(19970) }),
      skuCosts: [],
      id: "missing-costs",
      text: "19,970 SKUs have no cost price",
    },
    {
      what: "losing SKUs",
      report: quiet({ skuBreakdown: skus(1200, { netProductSales: 10, unitsKept: 1 }) }),
      skuCosts: Array.from({ length: 1200 }, (_, i) => cost(`S-${i}`, 50)),
      id: "loss-making-sku",
      text: "1,200 SKUs are losing money",
    },
    {
      what: "returns",
      report: quiet({
        orderCounts: { ...quietCounts, total: 300000, returned: 40000, rto: 12000, returnRate: 17 },
      }),
      skuCosts: costs,
      id: "return-rate",
      text: "40,000 returned by buyers and 12,000 sent back by the courier, out of 3,00,000 orders. Each one still cost you fees and shipping.",
    },
    {
      what: "cancellations",
      report: quiet({ orderCounts: { ...quietCounts, total: 300000, cancelled: 45000 } }),
      skuCosts: costs,
      id: "cancellations",
      text: "45,000 of 3,00,000. High cancellations usually mean stock-outs or slow dispatch.",
    },
    {
      what: "orders before the payments",
      report: quiet({
        coverage: {
          ...makeReport().coverage,
          ordersBeforePaymentsStart: 1500,
          suggestedPaymentsStart: "2026-07-31",
        },
      }),
      skuCosts: costs,
      id: "coverage-start",
      text: /^1,500 orders were placed before it begins/,
    },
  ])("$what", ({ report, skuCosts, id, text }) => {
    const found = buildInsights(report, skuCosts).find((i) => i.id === id);
    const shown = [found.title, found.detail];
    if (typeof text === "string") expect(shown).toContain(text);
    else expect(shown.some((t) => text.test(t))).toBe(true);
  });
});

describe("money to chase and coverage", () => {
  const unsettled = (n) =>
    Array.from({ length: n }, (_, i) => ({
      orderId: `O-${i}`,
      sku: "A-1",
      purchaseDate: "2026-08-03",
      status: "Shipped",
      itemPrice: 100,
      priceIsEstimated: false,
    }));

  test.each([
    [1, "1 order Amazon has not paid for. Raise a case before the claim window closes."],
    [3, "3 orders Amazon has not paid for. Raise a case before the claim window closes."],
  ])("%d unsettled", (n, detail) => {
    const report = quiet({
      leakage: {
        ...makeReport().leakage,
        unsettledOrders: unsettled(n),
        totalRecoverable: n * 100,
      },
    });
    expect(only(report)).toEqual({
      id: "recoverable",
      severity: "warning",
      title: `₹${n * 100} shipped but never settled`,
      detail,
    });
  });

  const coverage = (fields) => quiet({ coverage: { ...makeReport().coverage, ...fields } });

  test("orders before the payments start: only the start insight, never both", () => {
    const found = only(
      coverage({
        ordersBeforePaymentsStart: 3,
        sufficient: false,
        suggestedPaymentsStart: "2026-07-31",
      }),
    );
    expect(found).toEqual({
      id: "coverage-start",
      severity: "critical",
      title: "The payments file starts after the month did",
      detail:
        "3 orders were placed before it begins, so their payouts are missing entirely — the profit above is not this month's. Re-export payments from 2026-07-31 through 2026-09-20.",
    });
    expect(only(coverage({ ordersBeforePaymentsStart: 1 })).detail).toBe(
      "1 order were placed before it begins, so its payout is missing entirely — the profit above is not this month's. Re-export payments from 2026-08-01 through 2026-09-20.",
    );
  });

  test("payments ending too soon", () => {
    expect(only(coverage({ sufficient: false, trailingDays: 5 }))).toEqual({
      id: "coverage",
      severity: "critical",
      title: "The payments file does not cover the whole month",
      detail:
        "It ends 5 days after the last order. Re-export through 2026-09-20 — revenue is understated until you do.",
    });
  });
});

describe("all clear and ordering", () => {
  test("names the strongest costed SKU, the first among equals", () => {
    const report = quiet({
      skuBreakdown: [
        skuRow("A-1", { netProductSales: 900 }),
        skuRow("B-2", { netProductSales: 900 }),
      ],
    });
    expect(only(report)).toEqual({
      id: "all-clear",
      severity: "good",
      title: "Nothing needs attention this month",
      detail: "A-1 is your strongest performer at ₹900.",
    });
  });

  test("without any costed SKU the reassurance is generic", () => {
    const report = quiet({ skuBreakdown: [] });
    expect(only(report, []).detail).toBe(
      "Fees, returns and advertising are all within normal ranges.",
    );
  });

  test("critical first, rule order kept within a severity", () => {
    const report = quiet({
      orderCounts: { ...quietCounts, returned: 1, returnRate: 10 },
      skuBreakdown: [
        skuRow("A-1", { netProductSales: -10, unitsKept: 1 }),
        skuRow("NEW", { netProductSales: 10 }),
      ],
    });
    expect(ids(buildInsights(report, costs))).toEqual([
      "loss-making-sku",
      "return-rate",
      "missing-costs",
    ]);
  });
});

test("feeLineAmount reads the first line of that key", () => {
  const report = makeReport({
    fees: {
      lines: [
        { key: "x", label: "X", amount: 5, ofWhich: false },
        { key: "x", label: "X again", amount: 7, ofWhich: false },
      ],
      total: 12,
    },
  });
  expect(feeLineAmount(report, "x")).toBe(5);
  expect(feeLineAmount(report, "weight_handling_fees")).toBe(0);
});
