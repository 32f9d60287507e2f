// Rupees per unit that one SKU costs the seller: the price with its GST, then packing and the rest.
export function landedCost(cost) {
  return cost.cost_price * (1 + cost.gst_percent / 100) + cost.packing_cost + cost.other_cost;
}

const COST_FIELDS = ["cost_price", "gst_percent", "packing_cost", "other_cost"];

// Whether a saved value is one the page could have written: a finite number. A row edited by
// hand or damaged may hold text, null or a blob in its REAL columns instead.
export function isCostNumber(value) {
  return typeof value === "number" && Number.isFinite(value);
}

// The landed cost of a saved cost row, or null when one of its four numbers is not a finite
// number or the cost comes to none: such a SKU counts as having no cost at all.
export function savedLandedCost(row) {
  if (!COST_FIELDS.every((field) => isCostNumber(row[field]))) return null;
  const landed = landedCost(row);
  return Number.isFinite(landed) ? landed : null;
}
