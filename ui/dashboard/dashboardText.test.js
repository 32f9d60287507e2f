import { describe, expect, test } from "vitest";
import {
  chargeRowsText,
  dashboardSubtitle,
  dashboardTitle,
  moneyToChase,
  multiSkuIntro,
  newColumnsToggle,
  orderTiles,
  profitLossAmount,
  profitLossShare,
  skuCells,
  trailingDaysText,
  unitsText,
} from "./dashboardText.js";
import { makeReport } from "./testReport.js";

describe("header", () => {
  test.each([
    [{}, "August 2026", "Amazon · payments to 20 Sept 2026"],
    [
      { ordersMonth: null },
      "Profit dashboard",
      "Orders 1 Aug → 30 Aug 2026 · Amazon · payments to 20 Sept 2026",
    ],
    [
      { ordersMonth: null, dateRange: { start: null, end: null } },
      "Profit dashboard",
      "Orders 1 Aug → 30 Aug 2026 · Amazon",
    ],
  ])("%j", (overrides, title, subtitle) => {
    const report = makeReport(overrides);
    expect(dashboardTitle(report)).toBe(title);
    expect(dashboardSubtitle(report, "Amazon")).toBe(subtitle);
  });
});

describe("profit-and-loss cells", () => {
  test.each([
    [{ amount: 7000, emphasis: "opening" }, 7000, "", "₹7,000"],
    [{ amount: 1050, deduct: true }, 7000, "15.0%", "−₹1,050"],
    [{ amount: -500, emphasis: "total" }, 7000, "-7.1%", "₹500"],
    [{ amount: 300, deduct: true }, 0, null, "−₹300"],
    [{ amount: 300, deduct: true }, -20, null, "−₹300"],
    [{ amount: -40, deduct: true }, 1000, "-4.0%", "−₹40"],
  ])("%j against %d", (line, basis, share, amount) => {
    expect(profitLossShare(line, basis)).toBe(share);
    expect(profitLossAmount(line)).toBe(amount);
  });
});

describe("order tiles", () => {
  const base = {
    total: 100,
    delivered: 80,
    inTransit: 0,
    returned: 5,
    rto: 4,
    cancelled: 9,
    pending: 0,
    other: 0,
  };
  const view = (tiles) => tiles.map((t) => [t.label, t.value, t.share ?? null, t.tone ?? null]);
  test("thresholds and the tiles that only show when above 0", () => {
    expect(view(orderTiles(base, 85))).toEqual([
      ["Total orders", 100, null, null],
      ["Delivered", 80, "80%", null],
      ["Returned", 5, "5%", "bad"],
      ["Courier return", 4, "4%", null],
      ["Cancelled", 9, "9%", null],
    ]);
    expect(
      view(
        orderTiles(
          { ...base, inTransit: 1, pending: 2, other: 3, rto: 5, cancelled: 10, returned: 4 },
          85,
        ),
      ),
    ).toEqual([
      ["Total orders", 100, null, null],
      ["Delivered", 80, "80%", null],
      ["In transit", 1, "1%", null],
      ["Pending", 2, "2%", null],
      ["Returned", 4, "4%", null],
      ["Courier return", 5, "5%", "bad"],
      ["Cancelled", 10, "10%", "bad"],
      ["Other", 3, "3%", null],
    ]);
  });
  test("no orders: shares are dashes and nothing is red", () => {
    const zero = {
      total: 0,
      delivered: 0,
      inTransit: 0,
      returned: 0,
      rto: 0,
      cancelled: 0,
      pending: 0,
      other: 0,
    };
    expect(view(orderTiles(zero, 0)).map((t) => [t[2], t[3]])).toEqual([
      [null, null],
      ["—", null],
      ["—", null],
      ["—", null],
      ["—", null],
    ]);
  });
  test("the returned tile names the units kept", () => {
    expect(orderTiles(base, 1234)[2].info).toBe(
      "Found by matching refunds in the payments file, not only the order status, which is why this can be higher than Amazon's own order list. Cost of goods is charged only on the 1,234 units that stayed sold.",
    );
  });
});

describe("money to chase", () => {
  const order = (i) => ({
    orderId: `403-${i}`,
    sku: "A-1",
    purchaseDate: "2026-08-03",
    status: "Shipped",
    itemPrice: 100 * i,
    priceIsEstimated: false,
  });
  const leakage = (fields) => ({ ...makeReport().leakage, ...fields });

  test("nothing to chase hides the section", () => {
    expect(moneyToChase(leakage({ pendingRelease: 900 }))).toBeNull();
  });

  test("nine unsettled orders: the tile counts all, the table lists eight", () => {
    const unsettledOrders = Array.from({ length: 9 }, (_, i) => order(9 - i));
    const chase = moneyToChase(leakage({ unsettledOrders, totalRecoverable: 4500 }));
    expect(chase.info).toBe(
      "Orders that shipped but never settled are worth raising with Seller Support.",
    );
    expect(chase.tiles).toEqual([
      { label: "Shipped, never settled", value: "₹4,500", sub: "9 orders", accent: true },
      { label: "Fee variance to review", value: "₹0", sub: "0 charges above SKU norm" },
      { label: "Settled, not yet in bank", value: "₹500", sub: "Awaiting release" },
    ]);
    expect(chase.unsettled.map((o) => o.orderId)).toEqual(
      unsettledOrders.slice(0, 8).map((o) => o.orderId),
    );
  });

  test("fee outliers alone show the section with the variance explanation", () => {
    const outlier = { orderId: "1", sku: "A-1", feeCharged: 90, typicalFee: 40, excess: 50 };
    const chase = moneyToChase(
      leakage({
        feeOutliers: [outlier],
        feeOutlierExcess: 50,
        reimbursementsReceived: 120,
        weightHandlingReversals: 35.5,
      }),
    );
    expect(chase.info).toBe(
      "Fee variance is not counted as owed: a higher weight slab can be a legitimate delivery-zone difference. Amazon reimbursed ₹120 and reversed ₹36 in handling fees this period.",
    );
    expect(chase.tiles[0].sub).toBe("0 orders");
    expect(chase.tiles[1]).toEqual({
      label: "Fee variance to review",
      value: "₹50",
      sub: "1 charges above SKU norm",
    });
  });

  test("one unsettled order", () => {
    expect(
      moneyToChase(leakage({ unsettledOrders: [order(1)], totalRecoverable: 100 })).tiles[0].sub,
    ).toBe("1 order");
  });
});

describe("SKU cells", () => {
  const row = (fields) => ({
    unitsSold: 10,
    netProductSales: 1000,
    feePct: 20,
    returnPct: 19.6,
    unitsKept: 8,
    profit: 400,
    ...fields,
  });
  test.each([
    [
      {},
      {
        perUnit: "₹50",
        margin: "40%",
        fees: "20%",
        returns: "20%",
        returnsHigh: false,
        loss: false,
      },
    ],
    [{ returnPct: 20 }, { returnsHigh: true }],
    [{ unitsKept: 0 }, { perUnit: "—" }],
    [
      { netProductSales: 0, feePct: 0, profit: -90 },
      { margin: "—", fees: "0%", profit: "−₹90", loss: true },
    ],
    [
      { profit: -250, unitsKept: 4 },
      { perUnit: "−₹63", margin: "-25%", loss: true },
    ],
  ])("%j", (fields, expected) => {
    expect(skuCells(row(fields))).toMatchObject(expected);
  });
});

test.each([
  [() => trailingDaysText({ trailingDays: 21 }), "21 days"],
  [() => trailingDaysText({ trailingDays: null }), "— days"],
  [() => unitsText(1), "1 unit"],
  [() => unitsText(3), "3 units"],
  [() => multiSkuIntro(1), "One order contained more than one SKU."],
  [() => multiSkuIntro(4), "4 orders contained more than one SKU."],
  [() => chargeRowsText({ rowType: "Service Fee", rows: 1 }), "Service Fee · 1 row"],
  [() => chargeRowsText({ rowType: "Service Fee", rows: 12 }), "Service Fee · 12 rows"],
  [() => newColumnsToggle(1, false), "Show the 1 new column in your files"],
  [() => newColumnsToggle(2, true), "Hide the 2 new columns in your files"],
])("small texts %#", (make, expected) => {
  expect(make()).toBe(expected);
});
