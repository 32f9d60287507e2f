// A complete report record for tests, every figure small enough to check by hand.

export function skuRow(sku, fields = {}) {
  return {
    sku,
    productName: "",
    asin: "",
    unitsSold: 0,
    grossItemSales: 0,
    netProductSales: 0,
    attributedFees: 0,
    unitsRefunded: 0,
    refundAmount: 0,
    ordersTotal: 0,
    ordersDelivered: 0,
    ordersReturned: 0,
    ordersRto: 0,
    ordersCancelled: 0,
    unitsKept: 0,
    unitsReturned: 0,
    returnRate: 0,
    ...fields,
  };
}

export function makeReport(overrides = {}) {
  return {
    marketplace: "amazon",
    ordersProcessed: 9,
    orderCounts: {
      total: 10,
      delivered: 7,
      inTransit: 0,
      returned: 1,
      rto: 0,
      cancelled: 1,
      pending: 1,
      other: 0,
      successful: 8,
      returnRate: 10,
    },
    totalUnitsSold: 12,
    transactionRowsProcessed: 30,
    ordersDateRange: { start: "2026-08-01", end: "2026-08-30" },
    ordersMonth: "2026-08",
    dateRange: { start: "2026-08-02", end: "2026-09-20" },
    coverage: {
      trailingDays: 21,
      recommendedTrailingDays: 21,
      sufficient: true,
      suggestedPaymentsEnd: "2026-09-20",
      leadingGapDays: 0,
      ordersBeforePaymentsStart: 0,
      suggestedPaymentsStart: "2026-08-01",
    },
    revenue: {
      productSales: 10000,
      shippingCredits: 200,
      promotionalRebates: -200,
      grossRevenue: 10000,
    },
    fees: {
      lines: [
        {
          key: "selling_fees",
          label: "Selling fees (referral + closing)",
          amount: 1500,
          ofWhich: false,
        },
        { key: "fba_fees", label: "FBA fees", amount: 500, ofWhich: false },
        {
          key: "weight_handling_fees",
          label: "of which weight handling",
          amount: 300,
          ofWhich: true,
        },
      ],
      total: 2000,
    },
    taxes: { gstOnSales: 1525.42, tcs: 84.75, tds: 84.75 },
    refunds: { refundCount: 1, refundGrossAmount: 999 },
    adSpend: 0,
    otherCharges: { lines: [], total: -0 },
    netSettlementTotal: 7000,
    transfersToBank: 6500,
    leakage: {
      unsettledOrders: [],
      unsettledValue: -0,
      feeOutliers: [],
      feeOutlierExcess: -0,
      reimbursementsReceived: 0,
      weightHandlingReversals: 0,
      pendingRelease: 500,
      totalRecoverable: 0,
    },
    skuBreakdown: [
      skuRow("A-1", {
        productName: "Steel bottle",
        unitsSold: 8,
        netProductSales: 8000,
        attributedFees: 1600,
        ordersTotal: 7,
        unitsKept: 7,
      }),
      skuRow("B-2", {
        productName: "Lid",
        unitsSold: 4,
        netProductSales: 2000,
        attributedFees: 400,
        ordersTotal: 3,
        unitsKept: 4,
      }),
    ],
    stateBreakdown: [],
    multiSkuOrders: [],
    formatCheck: {
      missingColumns: [],
      unknownColumns: [],
      unrecognisedCharges: [],
      unrecognisedTotal: -0,
      clean: true,
    },
    ...overrides,
  };
}

export const cost = (sku, cost_price, gst_percent = 0, packing_cost = 0, other_cost = 0) => ({
  sku,
  cost_price,
  gst_percent,
  packing_cost,
  other_cost,
  updated_at: "2026-09-01 10:00:00",
});
