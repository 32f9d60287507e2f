import { readFileSync } from "node:fs";
import { describe, expect, test } from "vitest";
import { reportMisfit } from "./reportCheck.js";
import { normaliseSavedReport, readSavedReport } from "./savedReport.js";
import { makeReport } from "../dashboard/testReport.js";

// Months exactly as the program answers them. (The writer's full.json is left out: it holds
// figures such as 2.5e+20 to show how numbers are written, not a month.)
const GOLDENS = [
  "common/report_json/empty.json",
  "parser/month_reconciliation/expected.json",
  "parser/empty_month/expected.json",
  "flipkart/worked_example/expected.json",
];
const golden = (name) =>
  JSON.parse(readFileSync(new URL(`../../tests/fixtures/${name}`, import.meta.url), "utf8"));

// `change` edits a complete report in place.
const changed = (change) => {
  const report = structuredClone(makeReport());
  change(report);
  return report;
};

describe("reportMisfit", () => {
  test.each(GOLDENS)("a report the program wrote (%s) can be shown", (name) => {
    expect(reportMisfit(golden(name))).toBeNull();
  });

  test.each([
    [
      "null amounts, the record's form of a figure that was not finite",
      (r) => {
        r.transfersToBank = null;
        r.fees.lines[0].amount = null;
        r.skuBreakdown[0].returnRate = null;
      },
    ],
    [
      "absent dates, month and coverage days",
      (r) => {
        r.ordersMonth = null;
        r.dateRange = { start: null, end: null };
        r.coverage.trailingDays = null;
        r.coverage.suggestedPaymentsEnd = null;
      },
    ],
    [
      "figures at the largest a month can hold",
      (r) => {
        r.netSettlementTotal = 1e15;
        r.adSpend = -1e15;
        r.orderCounts.total = 1e15;
      },
    ],
    [
      "negative units and a negative zero",
      (r) => {
        r.skuBreakdown[0].unitsSold = -2;
        r.leakage.unsettledValue = -0;
      },
    ],
    [
      "unknown keys",
      (r) => {
        r.note = "kept";
        r.skuBreakdown[0].extra = NaN;
      },
    ],
  ])("%s can be shown", (_, change) => {
    expect(reportMisfit(changed(change))).toBeNull();
  });

  test.each([
    {
      name: "the oldest shape: no account charges, named fees, no format check",
      payload: () => {
        const { otherCharges: _o, formatCheck: _f, ...rest } = makeReport();
        return { ...rest, fees: { sellingFees: 100, fbaFees: null, totalAmazonFees: 150 } };
      },
    },
    {
      name: "records an older save lacks",
      payload: () => {
        const {
          coverage: _c,
          leakage: _l,
          orderCounts: _o,
          marketplace: _m,
          ...rest
        } = makeReport();
        return { ...rest, skuBreakdown: null, stateBreakdown: undefined, taxes: null };
      },
    },
    {
      name: "false, zero or empty account charges, fees and format check",
      payload: () => ({ ...makeReport(), otherCharges: 0, fees: "", formatCheck: false }),
    },
    {
      name: "a format check saved before unreadable cells were counted",
      payload: () => changed((r) => delete r.formatCheck.unreadableValues),
    },
  ])("an older save is no damage: $name", ({ payload }) => {
    expect(reportMisfit(payload())).toBeNull();
  });

  test.each([
    // Values of the wrong kind.
    ["a count written as text", (r) => (r.orderCounts.total = "12"), "orderCounts.total"],
    ["a fractional count", (r) => (r.orderCounts.delivered = 2.5), "orderCounts.delivered"],
    ["a negative count", (r) => (r.orderCounts.returned = -1), "orderCounts.returned"],
    ["a null count", (r) => (r.skuBreakdown[1].unitsKept = null), "skuBreakdown[1].unitsKept"],
    ["an amount written as text", (r) => (r.netSettlementTotal = "7000"), "netSettlementTotal"],
    ["an amount that is a list", (r) => (r.revenue.grossRevenue = [1]), "revenue.grossRevenue"],
    ["a missing amount", (r) => delete r.adSpend, "adSpend"],
    [
      "a missing field of a record",
      (r) => delete r.leakage.unsettledOrders,
      "leakage.unsettledOrders",
    ],
    ["a text that is a number", (r) => (r.skuBreakdown[0].sku = 5), "skuBreakdown[0].sku"],
    ["a flag written as text", (r) => (r.coverage.sufficient = "yes"), "coverage.sufficient"],
    ["a record that is a number", (r) => (r.taxes = 7), "taxes"],
    ["a record that is a list", (r) => (r.formatCheck = []), "formatCheck"],
    [
      "unreadable values that are no list",
      (r) => (r.formatCheck.unreadableValues = null),
      "formatCheck.unreadableValues",
    ],
    [
      "an unreadable value's count written as text",
      (r) =>
        (r.formatCheck.unreadableValues = [
          {
            report: "orders report",
            column: "item-price",
            cells: "3",
            firstLine: 2,
            firstText: "(86.85)",
            consequence: "x",
          },
        ]),
      "formatCheck.unreadableValues[0].cells",
    ],
    ["account charges that are text", (r) => (r.otherCharges = "none"), "otherCharges"],
    ["a list that is text", (r) => (r.skuBreakdown = "none"), "skuBreakdown"],
    ["a list entry that is text", (r) => (r.fees.lines[1] = "x"), "fees.lines[1]"],
    ["fee lines that are no list", (r) => (r.fees.lines = null), "fees.lines"],
    [
      "a named old fee written as text",
      (r) => (r.fees = { sellingFees: "12" }),
      "fees.sellingFees",
    ],
    ["a marketplace that is a number", (r) => (r.marketplace = 1), "marketplace"],
    [
      "a nested list entry of the wrong shape",
      (r) => (r.multiSkuOrders = [{ orderId: "1", status: "", settlement: 0, lines: [{}] }]),
      "multiSkuOrders[0].lines[0].sku",
    ],
    // Numbers no report holds.
    ["an infinite amount", (r) => (r.adSpend = Infinity), "adSpend"],
    ["a NaN amount", (r) => (r.revenue.grossRevenue = NaN), "revenue.grossRevenue"],
    ["an infinite count", (r) => (r.orderCounts.total = Infinity), "orderCounts.total"],
    ["an amount beyond any month", (r) => (r.adSpend = 1.7e15), "adSpend"],
    [
      "a negative amount beyond any month",
      (r) => (r.skuBreakdown[0].netProductSales = -2e15),
      "skuBreakdown[0].netProductSales",
    ],
    ["a count beyond any month", (r) => (r.orderCounts.total = 1e16), "orderCounts.total"],
  ])("%s is damage", (_, change, misfit) => {
    expect(reportMisfit(changed(change))).toBe(misfit);
  });

  test("a payload that did not read as JSON is damage", () => {
    expect(reportMisfit(undefined)).toBe("the payload is not JSON");
  });

  test.each([[null], [42], ["{}"], [true], [[1, 2]]])(
    "a payload %j that is no record is damage",
    (payload) => {
      expect(reportMisfit(payload)).toBe("the payload is not a record");
    },
  );

  // JSON text can only give an infinite number through a literal too large for a double.
  test("an amount too large for a double in the saved text is damage", () => {
    const text = JSON.stringify(makeReport()).replace('"adSpend":0', '"adSpend":1e400');
    expect(reportMisfit(JSON.parse(text))).toBe("adSpend");
  });
});

describe("readSavedReport", () => {
  const meta = { id: 4, marketplace: "amazon", period_key: "2026-08", label: "August 2026" };

  test("no row gives nothing", () => {
    expect(readSavedReport(null)).toBeNull();
  });

  test("a sound payload comes back upgraded with its row", () => {
    const { otherCharges: _, ...older } = makeReport();
    expect(readSavedReport({ meta, report: older })).toStrictEqual({
      meta,
      report: normaliseSavedReport(older),
    });
  });

  test("a damaged payload gives its row, no report, and what is wrong", () => {
    const report = { ...makeReport(), netSettlementTotal: "7000" };
    expect(readSavedReport({ meta, report })).toStrictEqual({
      meta,
      report: null,
      misfit: "netSettlementTotal",
    });
  });
});
