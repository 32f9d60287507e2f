// The cost inputs of one SKU as typed, and what they come to. Both cost views share these rules.

import { isCostNumber, landedCost, savedLandedCost } from "../data/costs.js";
import { formatCount } from "../data/format.js";

export const EMPTY_DRAFT = Object.freeze({ cost: "", gst: "", packing: "", other: "" });

export const DRAFT_FIELDS = ["cost", "gst", "packing", "other"];

// An amount as the page itself writes it: an optional minus ("-" or the "−" the money format
// writes), an optional rupee sign, then digits grouped the Indian way (1,23,456) or the Western
// way (123,456) or not at all, and decimals.
const WRITTEN_AMOUNT =
  /^(?<sign>[-\u2212]?)\s*\u20b9?\s*(?<whole>\d{1,3}(?:,\d{3})+|\d{1,2}(?:,\d{2})+,\d{3}|\d*)(?<fraction>\.\d*)?$/u;

// The number a cost field holds: 0 when nothing is typed, null when the text is not a number.
// A grouped or rupee-marked amount reads as the amount it shows: counting "1,200" as 0 would turn
// a typed cost into nothing. An overflow such as "1e400" is not a number either: an infinite cost
// cannot be stored and would poison every total it reaches.
export function parseCostField(text) {
  const trimmed = String(text ?? "").trim();
  if (trimmed === "") return 0;
  const plain = Number(trimmed);
  if (Number.isFinite(plain)) return plain;
  const written = WRITTEN_AMOUNT.exec(trimmed);
  if (!written) return null;
  const { sign, whole, fraction = "" } = written.groups;
  if (!/\d/.test(whole + fraction)) return null;
  const value = Number(`${sign ? "-" : ""}${whole.replaceAll(",", "")}${fraction}`);
  return Number.isFinite(value) ? value : null;
}

export function isNotANumber(text) {
  return parseCostField(text) === null;
}

// Whether one of the draft's fields is marked as not a number; such a draft is neither saved nor
// costed until the mark goes.
export function hasNotANumber(draft) {
  return DRAFT_FIELDS.some((field) => isNotANumber(draft[field]));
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

// A saved value as its field shows it. One that is not a finite number shows as stored, in a
// form that never reads as a number (text that would, or empty text, in quotes), so the field is
// marked "Not a number" and the SKU has no cost until the seller fixes or clears it.
function savedText(value) {
  if (isCostNumber(value)) return String(value);
  const stored = typeof value === "string" ? value : (JSON.stringify(value) ?? String(value));
  return isNotANumber(stored) ? stored : JSON.stringify(stored);
}

const unlessZero = (value) => (value === 0 ? "" : savedText(value));

export function costToDraft(saved) {
  if (!saved) return EMPTY_DRAFT;
  return {
    cost: savedText(saved.cost_price),
    gst: unlessZero(saved.gst_percent),
    packing: unlessZero(saved.packing_cost),
    other: unlessZero(saved.other_cost),
  };
}

// Whether the draft leaves nothing to write: nothing typed, or the saved values again.
export function nothingToWrite(draft, saved) {
  if (isDraftEmpty(draft)) return true;
  return Boolean(saved) && !hasNotANumber(draft) && sameCost(saved, draftToCost(draft));
}

// Whether a draft must be written: something was typed, every field is a number, and it differs
// from the saved row.
export function needsSave(draft, saved) {
  return !nothingToWrite(draft, saved) && !hasNotANumber(draft);
}

export function costsBySku(skuCosts) {
  return new Map((skuCosts ?? []).map((row) => [row.sku, row]));
}

// Whether the draft gives the SKU a cost: something typed, and every field a number.
export function isDraftCosted(draft) {
  return !isDraftEmpty(draft) && !hasNotANumber(draft);
}

// Landed cost per unit of a draft, or null while it gives no cost.
export function draftLandedCost(draft) {
  return isDraftCosted(draft) ? landedCost(draftToCost(draft)) : null;
}

// A SKU's profit for the month at the draft's cost, or null while the draft has no cost.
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

// Rows whose SKU has no saved cost, or a saved row that gives none.
export function missingCostCount(rows, skuCosts) {
  const saved = costsBySku(skuCosts);
  return rows.filter((row) => !saved.has(row.sku) || savedLandedCost(saved.get(row.sku)) === null)
    .length;
}

// At most this many SKUs are named in one message; the rest are counted.
const NAMED_SKUS = 10;

// The dialog's message when drafts that are not numbers hold the save back, naming their SKUs.
export function notANumberMessage(skus) {
  const named =
    skus.length > NAMED_SKUS
      ? `${skus.slice(0, NAMED_SKUS).join(", ")} and ${formatCount(skus.length - NAMED_SKUS)} more`
      : skus.join(", ");
  return skus.length === 1
    ? `1 SKU has a value that is not a number: ${named}. Fix or clear it to save.`
    : `${formatCount(skus.length)} SKUs have a value that is not a number: ${named}. Fix or clear them to save.`;
}

// The dialog's message for a failed save: a text as it is, an error object as "Error: …".
export function costSaveFailure(failure) {
  return `Failed to save cost prices: ${String(failure)}`;
}
