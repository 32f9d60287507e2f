import { describe, expect, test } from "vitest";
import { normaliseSavedReport, periodKey, periodLabel } from "./savedReport.js";

const EMPTY_CHECK = {
  missingColumns: [],
  unknownColumns: [],
  unrecognisedCharges: [],
  unrecognisedTotal: 0,
  clean: true,
};

const oldFees = {
  sellingFees: 1200,
  fbaFees: 300,
  otherTransactionFees: 40,
  otherAdjustments: -10,
  weightHandlingFees: 90,
  cancellationCharges: 5,
  totalAmazonFees: 1530,
};

const sixLines = (amounts) =>
  [
    ["selling_fees", "Selling fees (referral + closing)", false],
    ["fba_fees", "FBA fees", false],
    ["other_transaction_fees", "Other transaction fees", false],
    ["other_adjustments", "Other adjustments", false],
    ["weight_handling_fees", "of which weight handling", true],
    ["cancellation_charges", "of which cancellations", true],
  ].map(([key, label, ofWhich], i) => ({ key, label, amount: amounts[i], ofWhich }));

const currentFees = {
  lines: [{ key: "fixed_fee", label: "Fixed fee", amount: 20, ofWhich: false }],
  total: 20,
};
const someCheck = {
  missingColumns: [{ column: "sku", effect: "SKU profit is empty" }],
  unknownColumns: [],
  unrecognisedCharges: [],
  unrecognisedTotal: 0,
  clean: false,
};

describe("normaliseSavedReport", () => {
  test.each([
    {
      name: "the oldest shape: no account charges, old fees, no marketplace, no format check",
      payload: { ordersProcessed: 12, fees: oldFees },
      expected: {
        ordersProcessed: 12,
        fees: { lines: sixLines([1200, 300, 40, -10, 90, 5]), total: 1530 },
        staleModel: true,
        otherCharges: { lines: [], total: 0 },
        marketplace: "amazon",
        formatCheck: EMPTY_CHECK,
      },
    },
    {
      name: "account charges present: fees upgraded, no staleModel",
      payload: { marketplace: "amazon", fees: oldFees, otherCharges: { lines: [], total: 4 } },
      expected: {
        marketplace: "amazon",
        fees: { lines: sixLines([1200, 300, 40, -10, 90, 5]), total: 1530 },
        otherCharges: { lines: [], total: 4 },
        formatCheck: EMPTY_CHECK,
      },
    },
    {
      name: "old fees with only some keys: missing amounts are 0, the total is the stored total",
      payload: {
        fees: { sellingFees: 100, totalAmazonFees: 150 },
        otherCharges: { lines: [], total: 0 },
      },
      expected: {
        fees: { lines: sixLines([100, 0, 0, 0, 0, 0]), total: 150 },
        otherCharges: { lines: [], total: 0 },
        marketplace: "amazon",
        formatCheck: EMPTY_CHECK,
      },
    },
    {
      name: "old fees with null amounts and no total",
      payload: { fees: { sellingFees: null, fbaFees: 7 }, otherCharges: { lines: [], total: 0 } },
      expected: {
        fees: { lines: sixLines([0, 7, 0, 0, 0, 0]), total: 0 },
        otherCharges: { lines: [], total: 0 },
        marketplace: "amazon",
        formatCheck: EMPTY_CHECK,
      },
    },
    {
      name: "the current shape of another marketplace keeps it and its format check",
      payload: {
        marketplace: "flipkart",
        fees: currentFees,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
      expected: {
        marketplace: "flipkart",
        fees: currentFees,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
    },
    {
      name: "null fees and a missing ordersDateRange pass through",
      payload: {
        marketplace: "amazon",
        fees: null,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
      expected: {
        marketplace: "amazon",
        fees: null,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
    },
    {
      name: "a null marketplace becomes amazon; unknown keys stay",
      payload: {
        marketplace: null,
        fees: currentFees,
        otherCharges: { lines: [], total: 0 },
        note: "kept",
        formatCheck: someCheck,
      },
      expected: {
        marketplace: "amazon",
        fees: currentFees,
        otherCharges: { lines: [], total: 0 },
        note: "kept",
        formatCheck: someCheck,
      },
    },
    {
      name: "an empty record",
      payload: {},
      expected: {
        staleModel: true,
        otherCharges: { lines: [], total: 0 },
        marketplace: "amazon",
        formatCheck: EMPTY_CHECK,
      },
    },
  ])("$name", ({ payload, expected }) => {
    const before = structuredClone(payload);
    expect(normaliseSavedReport(payload)).toStrictEqual(expected);
    expect(payload).toStrictEqual(before);
  });

  test("a current snapshot comes back as it was stored", () => {
    const payload = {
      marketplace: "amazon",
      fees: currentFees,
      otherCharges: { lines: [], total: 0 },
      formatCheck: someCheck,
    };
    expect(normaliseSavedReport(payload)).toBe(payload);
  });

  test.each([[null], [undefined], [42], ["{}"], [true], [[1, 2]]])(
    "a payload %j that is no record answers null",
    (payload) => {
      expect(normaliseSavedReport(payload)).toBeNull();
    },
  );

  test("two upgrades never share a format check", () => {
    const a = normaliseSavedReport({});
    const b = normaliseSavedReport({});
    a.formatCheck.missingColumns.push("x");
    expect(b.formatCheck.missingColumns).toEqual([]);
  });
});

describe("periodKey and periodLabel", () => {
  test.each([
    [
      { ordersMonth: "2026-08", ordersDateRange: { start: "2026-08-01", end: "2026-08-31" } },
      "2026-08",
      "August 2026",
    ],
    [
      { ordersMonth: null, ordersDateRange: { start: "2026-07-28", end: "2026-08-03" } },
      "2026-07-28..2026-08-03",
      "28 Jul → 3 Aug 2026",
    ],
    [
      { ordersMonth: "", ordersDateRange: { start: "2025-12-28", end: "2026-01-03" } },
      "2025-12-28..2026-01-03",
      "28 Dec 2025 → 3 Jan 2026",
    ],
    [{ ordersMonth: null, ordersDateRange: { start: null, end: null } }, "unknown", "—"],
    [{ ordersMonth: null, ordersDateRange: { start: "2026-08-01", end: "" } }, "unknown", "—"],
    [{ ordersMonth: null }, "unknown", "—"],
    [{}, "unknown", "—"],
  ])("%j has key %j and label %j", (report, key, label) => {
    expect(periodKey(report)).toBe(key);
    expect(periodLabel(report)).toBe(label);
  });
});
