import { describe, expect, test } from "vitest";
import { landedCost, savedLandedCost } from "./costs.js";

test.each([
  [{ cost_price: 100, gst_percent: 18, packing_cost: 5, other_cost: 2 }, 125],
  [{ cost_price: 0, gst_percent: 0, packing_cost: 0, other_cost: 0 }, 0],
  [{ cost_price: 250, gst_percent: 0, packing_cost: 0, other_cost: 0 }, 250],
  [{ cost_price: 0, gst_percent: 18, packing_cost: 12.5, other_cost: 0 }, 12.5],
  [{ cost_price: 199.99, gst_percent: 5, packing_cost: 0, other_cost: 0 }, 199.99 * 1.05],
  // Extra fields of a saved row are ignored.
  [
    {
      sku: "A-1",
      cost_price: 10,
      gst_percent: 12,
      packing_cost: 1,
      other_cost: 1,
      updated_at: "2026-08-01 10:00:00",
    },
    13.2,
  ],
])("landedCost(%j) is %d", (cost, expected) => {
  expect(landedCost(cost)).toBeCloseTo(expected, 10);
});

describe("savedLandedCost", () => {
  const row = (fields) => ({
    sku: "A-1",
    cost_price: 100,
    gst_percent: 18,
    packing_cost: 5,
    other_cost: 2,
    ...fields,
  });

  test.each([
    { name: "a sound row", fields: {}, expected: 125 },
    {
      name: "an all-zero row",
      fields: { cost_price: 0, gst_percent: 0, packing_cost: 0, other_cost: 0 },
      expected: 0,
    },
    { name: "text in the cost price", fields: { cost_price: "abc" }, expected: null },
    { name: "text that reads as a number", fields: { gst_percent: "18" }, expected: null },
    { name: "empty text", fields: { packing_cost: "" }, expected: null },
    { name: "a NULL cost price", fields: { cost_price: null }, expected: null },
    { name: "a blob", fields: { other_cost: [1] }, expected: null },
    { name: "a missing field", fields: { other_cost: undefined }, expected: null },
    { name: "NaN", fields: { cost_price: NaN }, expected: null },
    { name: "an infinite number", fields: { packing_cost: -Infinity }, expected: null },
    {
      name: "finite numbers whose cost is not",
      fields: { cost_price: 1e308, gst_percent: 100 },
      expected: null,
    },
  ])("$name gives $expected", ({ fields, expected }) => {
    expect(savedLandedCost(row(fields))).toBe(expected);
  });
});
