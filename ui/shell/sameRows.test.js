import { describe, expect, test } from "vitest";
import { keepSameRows } from "./sameRows.js";

const row = (sku, cost, at = "2026-01-01T00:00:00Z") => ({
  sku,
  cost_price: cost,
  gst_percent: 0,
  updated_at: at,
});

describe("keepSameRows", () => {
  const shown = [row("A", 10), row("B", null)];
  test.each([
    ["the same values in new objects", [row("A", 10), row("B", null)], true],
    ["both empty", [], true],
    ["a value changed", [row("A", 11), row("B", null)], false],
    [
      "only the time of saving changed",
      [row("A", 10, "2026-02-01T00:00:00Z"), row("B", null)],
      false,
    ],
    ["a row added", [row("A", 10), row("B", null), row("C", 1)], false],
    ["a row gone", [row("A", 10)], false],
    ["the same rows in another order", [row("B", null), row("A", 10)], false],
    ["a column more", [{ ...row("A", 10), other_cost: 0 }, row("B", null)], false],
    ["a column fewer", [{ sku: "A", cost_price: 10, gst_percent: 0 }, row("B", null)], false],
  ])("%s", (_, next, kept) => {
    const base = next.length === 0 ? [] : shown;
    const result = keepSameRows(base, next);
    expect(result).toBe(kept ? base : next);
    expect(result).toEqual(next);
  });

  test("nothing shown yet takes the new list", () => {
    const next = [row("A", 1)];
    expect(keepSameRows(null, next)).toBe(next);
  });
});
