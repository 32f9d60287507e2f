// Cost rows of the invented seller of the sample reports, one per SKU they sell.

const UPDATED_AT = "2026-09-01 00:00:00";

const row = (sku, cost_price, gst_percent, packing_cost, other_cost) => ({
  sku,
  cost_price,
  gst_percent,
  packing_cost,
  other_cost,
  updated_at: UPDATED_AT,
});

export const DEMO_SKU_COSTS = Object.freeze([
  row("KT-STEEL-1L", 145, 18, 12, 5),
  row("KT-CHOP-BRD", 185, 18, 12, 9),
  row("HM-CUSHN-16", 265, 5, 18, 9),
  row("HM-DOORMAT", 112, 12, 7, 5),
  row("KT-SPICE-12", 355, 18, 18, 9),
  row("EL-CABLE-2M", 78, 18, 7, 5),
  row("EL-MOUSE-WL", 175, 18, 12, 9),
  row("BT-FACEWSH", 62, 18, 7, 5),
  row("BT-HAIROIL", 105, 18, 7, 5),
  row("ST-NOTEBK-5", 98, 12, 7, 5),
  row("TY-PUZZLE-1", 150, 12, 12, 5),
  row("KT-LUNCH-3C", 650, 18, 18, 9),
]);
