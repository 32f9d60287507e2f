import { expect, test } from "vitest";
import { DEMO_SKU_COSTS } from "./demoCosts.js";
import { landedCost } from "../data/costs.js";

test("twelve demo rows in order, with their landed costs", () => {
  expect(
    DEMO_SKU_COSTS.map((row) => [row.sku, Number(landedCost(row).toFixed(2)), row.updated_at]),
  ).toEqual(
    [
      ["KT-STEEL-1L", 188.1],
      ["KT-CHOP-BRD", 239.3],
      ["HM-CUSHN-16", 305.25],
      ["HM-DOORMAT", 137.44],
      ["KT-SPICE-12", 445.9],
      ["EL-CABLE-2M", 104.04],
      ["EL-MOUSE-WL", 227.5],
      ["BT-FACEWSH", 85.16],
      ["BT-HAIROIL", 135.9],
      ["ST-NOTEBK-5", 121.76],
      ["TY-PUZZLE-1", 185],
      ["KT-LUNCH-3C", 794],
    ].map(([sku, cost]) => [sku, cost, "2026-09-01 00:00:00"]),
  );
});
