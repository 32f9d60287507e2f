import { describe, expect, test } from "vitest";
import { normaliseSavedReport, periodKey, periodLabel } from "./savedReport.js";
import { makeReport } from "../dashboard/testReport.js";

const EMPTY_CHECK = {
  missingColumns: [],
  unknownColumns: [],
  unrecognisedCharges: [],
  unreadableValues: [],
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

// What a snapshot without its records gets in their place.
const EMPTY_RECORDS = {
  orderCounts: {
    total: 0,
    delivered: 0,
    inTransit: 0,
    returned: 0,
    rto: 0,
    cancelled: 0,
    pending: 0,
    other: 0,
    successful: 0,
    returnRate: 0,
  },
  ordersDateRange: { start: null, end: null },
  dateRange: { start: null, end: null },
  coverage: {
    trailingDays: null,
    recommendedTrailingDays: 0,
    sufficient: true,
    suggestedPaymentsEnd: null,
    leadingGapDays: null,
    ordersBeforePaymentsStart: 0,
    suggestedPaymentsStart: null,
  },
  revenue: { productSales: 0, shippingCredits: 0, promotionalRebates: 0, grossRevenue: 0 },
  fees: { lines: [], total: 0 },
  taxes: { gstOnSales: 0, tcs: 0, tds: 0 },
  refunds: { refundCount: 0, refundGrossAmount: 0 },
  leakage: {
    unsettledOrders: [],
    unsettledValue: 0,
    feeOutliers: [],
    feeOutlierExcess: 0,
    reimbursementsReceived: 0,
    weightHandlingReversals: 0,
    pendingRelease: 0,
    totalRecoverable: 0,
  },
  skuBreakdown: [],
  stateBreakdown: [],
  multiSkuOrders: [],
};

describe("normaliseSavedReport", () => {
  test.each([
    {
      name: "the oldest shape: no account charges, old fees, no marketplace, no format check",
      payload: { ordersProcessed: 12, fees: oldFees },
      expected: {
        ...EMPTY_RECORDS,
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
        ...EMPTY_RECORDS,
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
        ...EMPTY_RECORDS,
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
        ...EMPTY_RECORDS,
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
        ...EMPTY_RECORDS,
        marketplace: "flipkart",
        fees: currentFees,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
    },
    {
      name: "null fees and a missing ordersDateRange become empty records",
      payload: {
        marketplace: "amazon",
        fees: null,
        otherCharges: { lines: [], total: 0 },
        formatCheck: someCheck,
      },
      expected: {
        ...EMPTY_RECORDS,
        marketplace: "amazon",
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
        ...EMPTY_RECORDS,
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
        ...EMPTY_RECORDS,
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

  test("a format check saved before unreadable cells were counted stays as stored", () => {
    const { unreadableValues: _u, ...before } = makeReport().formatCheck;
    const upgraded = normaliseSavedReport(makeReport({ formatCheck: before }));
    expect(upgraded.formatCheck).toBe(before);
    expect("unreadableValues" in upgraded.formatCheck).toBe(false);
  });

  test("a current snapshot comes back as it was stored", () => {
    const payload = makeReport({ fees: currentFees, formatCheck: someCheck });
    expect(normaliseSavedReport(payload)).toBe(payload);
  });

  test("a damaged snapshot gets empty records in place of the missing ones and keeps the rest", () => {
    const { coverage: _c, leakage: _l, orderCounts: _o, ...rest } = makeReport();
    const payload = { ...rest, skuBreakdown: null, stateBreakdown: "none", taxes: 7 };
    const before = structuredClone(payload);
    const { coverage, leakage, orderCounts, skuBreakdown, stateBreakdown, taxes, ...kept } =
      normaliseSavedReport(payload);
    expect({ coverage, leakage, orderCounts, skuBreakdown, stateBreakdown, taxes }).toStrictEqual({
      coverage: EMPTY_RECORDS.coverage,
      leakage: EMPTY_RECORDS.leakage,
      orderCounts: EMPTY_RECORDS.orderCounts,
      skuBreakdown: [],
      stateBreakdown: [],
      taxes: EMPTY_RECORDS.taxes,
    });
    const { skuBreakdown: _s, stateBreakdown: _t, taxes: _x, ...others } = payload;
    expect(kept).toStrictEqual(others);
    expect(payload).toStrictEqual(before);
  });

  test("a record that is there is kept as stored, even when it lacks fields", () => {
    const leakage = { totalRecoverable: 120 };
    expect(normaliseSavedReport(makeReport({ leakage })).leakage).toBe(leakage);
  });

  test.each([[null], [undefined], [42], ["{}"], [true], [[1, 2]]])(
    "a payload %j that is no record answers null",
    (payload) => {
      expect(normaliseSavedReport(payload)).toBeNull();
    },
  );

  test("two upgrades never share a format check or an empty record", () => {
    const a = normaliseSavedReport({});
    const b = normaliseSavedReport({});
    a.formatCheck.missingColumns.push("x");
    a.leakage.unsettledOrders.push("x");
    a.skuBreakdown.push("x");
    expect(b.formatCheck.missingColumns).toEqual([]);
    expect(b.leakage.unsettledOrders).toEqual([]);
    expect(b.skuBreakdown).toEqual([]);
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
