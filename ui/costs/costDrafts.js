// The cost inputs of one SKU as typed, and what they come to. Both cost views share these rules.

import { landedCost } from "../data/costs.js";

export const EMPTY_DRAFT = Object.freeze({ cost: "", gst: "", packing: "", other: "" });

export const DRAFT_FIELDS = ["cost", "gst", "packing", "other"];

// A text that does not convert counts as 0, so "1,200" is 0. So does an overflow such as
// "1e400": an infinite cost cannot be stored and would poison every total it reaches.
export function parseCostField(text) {
  const trimmed = String(text ?? "").trim();
  if (trimmed === "") return 0;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : 0;
}

export function draftToCost(draft) {
  return {
    cost_price: parseCostField(draft.cost),
    gst_percent: parseCostField(draft.gst),
    packing_cost: parseCostField(draft.packing),
    other_cost: parseCostField(draft.other),
  };
}

export function isDraftEmpty(draft) {
  return DRAFT_FIELDS.every((field) => String(draft[field] ?? "").trim() === "");
}

export function sameCost(saved, values) {
  return (
    saved.cost_price === values.cost_price &&
    saved.gst_percent === values.gst_percent &&
    saved.packing_cost === values.packing_cost &&
    saved.other_cost === values.other_cost
  );
}

const unlessZero = (value) => (value === 0 ? "" : String(value));

export function costToDraft(saved) {
  if (!saved) return EMPTY_DRAFT;
  return {
    cost: String(saved.cost_price),
    gst: unlessZero(saved.gst_percent),
    packing: unlessZero(saved.packing_cost),
    other: unlessZero(saved.other_cost),
  };
}

// Whether a draft must be written: something was typed and it differs from the saved row.
export function needsSave(draft, saved) {
  if (isDraftEmpty(draft)) return false;
  return !(saved && sameCost(saved, draftToCost(draft)));
}

export function costsBySku(skuCosts) {
  return new Map((skuCosts ?? []).map((row) => [row.sku, row]));
}

// Landed cost per unit of a draft, or null while nothing is typed.
export function draftLandedCost(draft) {
  return isDraftEmpty(draft) ? null : landedCost(draftToCost(draft));
}

// A SKU's profit for the month at the draft's cost, or null while nothing is typed.
export function skuProfit(row, draft) {
  const landed = draftLandedCost(draft);
  if (landed === null) return null;
  return row.netProductSales - row.attributedFees - row.unitsKept * landed;
}

function savedOnlyRow(saved) {
  return {
    sku: saved.sku,
    productName: "",
    asin: "",
    unitsSold: 0,
    netProductSales: 0,
    attributedFees: 0,
    unitsKept: 0,
  };
}

// A report lists its own SKUs; without one, the saved SKUs stand alone.
export function managerRows(report, skuCosts) {
  if (report) return report.skuBreakdown ?? [];
  return (skuCosts ?? []).map(savedOnlyRow);
}

export function matchingRows(rows, search) {
  const needle = String(search ?? "")
    .trim()
    .toLowerCase();
  if (needle === "") return rows;
  return rows.filter(
    (row) =>
      String(row.sku).toLowerCase().includes(needle) ||
      String(row.productName ?? "")
        .toLowerCase()
        .includes(needle),
  );
}

export function missingCostCount(rows, skuCosts) {
  const saved = costsBySku(skuCosts);
  return rows.filter((row) => !saved.has(row.sku)).length;
}

// The dialog's message for a failed save: a text as it is, an error object as "Error: …".
export function costSaveFailure(failure) {
  return `Failed to save cost prices: ${String(failure)}`;
}
