import { describe, expect, test } from "vitest";
import {
  EMPTY_DRAFT,
  costSaveFailure,
  costToDraft,
  draftLandedCost,
  draftToCost,
  hasNotANumber,
  isDraftEmpty,
  managerRows,
  matchingRows,
  missingCostCount,
  needsSave,
  notANumberMessage,
  parseCostField,
  sameCost,
  skuProfit,
} from "./costDrafts.js";

const saved = (sku, cost_price, gst_percent = 0, packing_cost = 0, other_cost = 0) => ({
  sku,
  cost_price,
  gst_percent,
  packing_cost,
  other_cost,
  updated_at: "2026-09-01 10:00:00",
});
const draft = (cost, gst = "", packing = "", other = "") => ({ cost, gst, packing, other });

describe("parseCostField", () => {
  test.each([
    ["", 0],
    ["   ", 0],
    ["125", 125],
    [" 12.5 ", 12.5],
    ["1e3", 1000],
    ["-4", -4],
    ["-50", -50],
    [".5", 0.5],
    // the page's own way of writing an amount reads back as that amount
    ["1,200", 1200],
    ["1,23,456.50", 123456.5],
    ["12,34,567", 1234567],
    ["123,456.50", 123456.5],
    ["1,234,567", 1234567],
    ["₹1,200", 1200],
    ["₹ 99.5", 99.5],
    ["₹100", 100],
    ["\u2212\u20b92,500", -2500],
    ["-₹1,200.", -1200],
    // not a number
    ["abc", null],
    ["12abc", null],
    ["12.5.3", null],
    ["1,2,3", null],
    ["12,00", null],
    ["1,234,56", null],
    [",100", null],
    ["₹", null],
    ["₹-5", null],
    ["1e400", null],
    ["Infinity", null],
    [undefined, 0],
  ])("%j reads %j", (text, expected) => {
    expect(parseCostField(text)).toBe(expected);
  });
});

describe("drafts", () => {
  test("draftToCost reads the four fields into the stored names", () => {
    expect(draftToCost(draft("100", "18", "5", "2"))).toEqual({
      cost_price: 100,
      gst_percent: 18,
      packing_cost: 5,
      other_cost: 2,
    });
    expect(draftToCost(draft("", "18"))).toEqual({
      cost_price: 0,
      gst_percent: 18,
      packing_cost: 0,
      other_cost: 0,
    });
  });

  test.each([
    [EMPTY_DRAFT, true],
    [draft(" ", "\t", "", " "), true],
    [draft("", "", "", "0"), false],
    [draft("", "18"), false],
  ])("isDraftEmpty(%j) is %j", (d, expected) => {
    expect(isDraftEmpty(d)).toBe(expected);
  });

  test.each([
    [null, EMPTY_DRAFT],
    [saved("A", 100, 18, 5, 2), draft("100", "18", "5", "2")],
    [saved("A", 100), draft("100")],
    [saved("A", 0), draft("0")],
    [saved("A", 12.5, 0, 0.25, 1e-7), draft("12.5", "", "0.25", "1e-7")],
  ])("costToDraft(%j)", (row, expected) => {
    expect(costToDraft(row)).toEqual(expected);
  });

  // A damaged row shows what it holds, never as a number, so it is marked and gives no cost.
  test.each([
    ["text", saved("A", "abc", 18), draft("abc", "18")],
    ["text that reads as a number", saved("A", "1,200", "18"), draft('"1,200"', '"18"')],
    ["empty text", saved("A", "", 0, 5), draft('""', "", "5")],
    ["NULL", saved("A", null, null), draft("null", "null")],
    ["a blob", saved("A", 100, 0, [5]), draft("100", "", "[5]")],
    ["a number that is not finite", saved("A", NaN, 0, 0, Infinity), draft("null", "", "", "null")],
  ])("a saved row holding %s", (_, row, expected) => {
    const d = costToDraft(row);
    expect(d).toEqual(expected);
    expect(hasNotANumber(d)).toBe(true);
    expect(draftLandedCost(d)).toBeNull();
    expect(needsSave(d, row)).toBe(false);
  });

  test("sameCost compares the four numbers field by field", () => {
    const row = saved("A", 100, 18, 5, 2);
    expect(sameCost(row, draftToCost(draft("100.0", "18", "5", "2")))).toBe(true);
    expect(sameCost(row, draftToCost(draft("100", "18", "5", "3")))).toBe(false);
  });

  test.each([
    ["an empty draft, saved row or not", EMPTY_DRAFT, saved("A", 100), false],
    ["an empty draft without a row", EMPTY_DRAFT, undefined, false],
    ["the saved values typed again", draft("100", "18"), saved("A", 100, 18), false],
    ["a changed value", draft("125", "18"), saved("A", 100, 18), true],
    ["a first cost", draft("0"), undefined, true],
    ["only GST typed", draft("", "18"), undefined, true],
    ["a field that is not a number", draft("125", "1.8.0"), saved("A", 100, 18), false],
    ["a grouped amount", draft("1,200"), saved("A", 1200), false],
  ])("needsSave: %s", (_, d, row, expected) => {
    expect(needsSave(d, row)).toBe(expected);
  });
});

describe("figures of a row", () => {
  const row = { sku: "A", netProductSales: 1000, attributedFees: 150, unitsKept: 4 };

  test.each([
    [draft("100", "18", "5", "2"), 125, 350],
    [draft("1,200"), 1200, -3950],
    [draft("100", "abc"), null, null],
    [draft("", "18"), 0, 850],
    [draft("250"), 250, -150],
    [EMPTY_DRAFT, null, null],
  ])("%j costs %j a unit and leaves %j", (d, landed, profit) => {
    expect(draftLandedCost(d)).toBe(landed);
    expect(skuProfit(row, d)).toBe(profit);
  });
});

describe("rows of the manager", () => {
  const report = {
    skuBreakdown: [
      { sku: "KT-STEEL-1L", productName: "Steel Bottle 1 L", asin: "B0A" },
      { sku: "HM-DOORMAT", productName: "Coir Doormat", asin: "B0B" },
      { sku: "EL-CABLE-2M", productName: "", asin: "B0C" },
    ],
  };
  const costs = [saved("HM-DOORMAT", 112), saved("ZZ-OLD", 5)];

  test("a report lists its SKUs only; without one the saved SKUs stand alone", () => {
    expect(managerRows(report, costs).map((r) => r.sku)).toEqual([
      "KT-STEEL-1L",
      "HM-DOORMAT",
      "EL-CABLE-2M",
    ]);
    expect(managerRows(null, costs)).toEqual([
      {
        sku: "HM-DOORMAT",
        productName: "",
        asin: "",
        unitsSold: 0,
        netProductSales: 0,
        attributedFees: 0,
        unitsKept: 0,
      },
      expect.objectContaining({ sku: "ZZ-OLD" }),
    ]);
  });

  test.each([
    ["", ["KT-STEEL-1L", "HM-DOORMAT", "EL-CABLE-2M"]],
    ["  ", ["KT-STEEL-1L", "HM-DOORMAT", "EL-CABLE-2M"]],
    [" kt-", ["KT-STEEL-1L"]],
    ["DOOR", ["HM-DOORMAT"]],
    ["bottle", ["KT-STEEL-1L"]],
    ["nothing", []],
  ])("search %j shows %j", (search, expected) => {
    expect(matchingRows(report.skuBreakdown, search).map((r) => r.sku)).toEqual(expected);
  });

  test("the missing count covers every row without a saved cost", () => {
    expect(missingCostCount(report.skuBreakdown, costs)).toBe(2);
    expect(missingCostCount(report.skuBreakdown, [])).toBe(3);
  });

  test("a saved row that holds a value that is not a number still needs a cost", () => {
    const damaged = [saved("HM-DOORMAT", "abc"), saved("KT-STEEL-1L", 100, null)];
    expect(missingCostCount(report.skuBreakdown, damaged)).toBe(3);
  });
});

test.each([
  [["GEN-0006"], "1 SKU has a value that is not a number: GEN-0006. Fix or clear it to save."],
  [
    ["BT-FACEWASH-100", "GEN-0006"],
    "2 SKUs have a value that is not a number: BT-FACEWASH-100, GEN-0006. Fix or clear them to save.",
  ],
  [
    Array.from({ length: 12 }, (_, i) => `S-${i + 1}`),
    "12 SKUs have a value that is not a number: S-1, S-2, S-3, S-4, S-5, S-6, S-7, S-8, S-9, S-10 and 2 more. Fix or clear them to save.",
  ],
  [
    Array.from({ length: 1510 }, (_, i) => `S-${i + 1}`),
    "1,510 SKUs have a value that is not a number: S-1, S-2, S-3, S-4, S-5, S-6, S-7, S-8, S-9, S-10 and 1,500 more. Fix or clear them to save.",
  ],
])("the SKUs %#: the SKUs held back read %j", (skus, expected) => {
  expect(notANumberMessage(skus)).toBe(expected);
});

test.each([
  [
    "Could not open the local database: gone",
    "Failed to save cost prices: Could not open the local database: gone",
  ],
  [new Error("disk I/O error"), "Failed to save cost prices: Error: disk I/O error"],
])("a failed save of %j reads %j", (failure, expected) => {
  expect(costSaveFailure(failure)).toBe(expected);
});
