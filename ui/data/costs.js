// Rupees per unit that one SKU costs the seller: the price with its GST, then packing and the rest.
export function landedCost(cost) {
  return cost.cost_price * (1 + cost.gst_percent / 100) + cost.packing_cost + cost.other_cost;
}
