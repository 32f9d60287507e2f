import { expect, test } from "vitest";
import { landedCost } from "./costs.js";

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
