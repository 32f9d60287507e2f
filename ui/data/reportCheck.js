// Whether a stored report holds what the views read, the way the program writes it: every count
// a whole number, every amount a number or null (the record's form of an amount that was not
// finite, which a fresh calculation may hold too), every text a text, records and lists where
// they belong. A value of any other kind would reach the screen as "NaN", "undefined" or a
// made-up zero, so such a report is not shown at all.

// No month of one seller comes near this many rupees, orders or units; a figure beyond it was
// not read from a report.
export const LARGEST_FIGURE = 1e15;

const within = (v) => Math.abs(v) <= LARGEST_FIGURE;
const amount = (v) => v === null || (typeof v === "number" && within(v));
const whole = (v) => Number.isInteger(v) && within(v);
const count = (v) => whole(v) && v >= 0;
const optionalWhole = (v) => v === null || whole(v);
const text = (v) => typeof v === "string";
const optionalText = (v) => v === null || text(v);
const flag = (v) => typeof v === "boolean";

const record = (fields) => ({ fields });
const list = (entry) => ({ entry });
const absentOr = (shape) => ({ absentOr: shape });

const DATE_RANGE = record({ start: optionalText, end: optionalText });

const CHARGES = record({
  lines: list(record({ key: text, label: text, amount, ofWhich: flag })),
  total: amount,
});

const SHAPES = {
  orderCounts: record({
    total: count,
    delivered: count,
    inTransit: count,
    returned: count,
    rto: count,
    cancelled: count,
    pending: count,
    other: count,
    successful: count,
    returnRate: amount,
  }),
  ordersDateRange: DATE_RANGE,
  dateRange: DATE_RANGE,
  coverage: record({
    trailingDays: optionalWhole,
    recommendedTrailingDays: whole,
    sufficient: flag,
    suggestedPaymentsEnd: optionalText,
    leadingGapDays: optionalWhole,
    ordersBeforePaymentsStart: count,
    suggestedPaymentsStart: optionalText,
  }),
  revenue: record({
    productSales: amount,
    shippingCredits: amount,
    promotionalRebates: amount,
    grossRevenue: amount,
  }),
  taxes: record({ gstOnSales: amount, tcs: amount, tds: amount }),
  refunds: record({ refundCount: count, refundGrossAmount: amount }),
  leakage: record({
    unsettledOrders: list(
      record({
        orderId: text,
        sku: text,
        purchaseDate: text,
        status: text,
        itemPrice: amount,
        priceIsEstimated: flag,
      }),
    ),
    unsettledValue: amount,
    feeOutliers: list(
      record({ orderId: text, sku: text, feeCharged: amount, typicalFee: amount, excess: amount }),
    ),
    feeOutlierExcess: amount,
    reimbursementsReceived: amount,
    weightHandlingReversals: amount,
    pendingRelease: amount,
    totalRecoverable: amount,
  }),
  skuBreakdown: list(
    record({
      sku: text,
      productName: text,
      asin: text,
      unitsSold: whole,
      grossItemSales: amount,
      netProductSales: amount,
      attributedFees: amount,
      unitsRefunded: whole,
      refundAmount: amount,
      ordersTotal: whole,
      ordersDelivered: whole,
      ordersReturned: whole,
      ordersRto: whole,
      ordersCancelled: whole,
      unitsKept: whole,
      unitsReturned: whole,
      returnRate: amount,
    }),
  ),
  stateBreakdown: list(
    record({
      state: text,
      ordersTotal: whole,
      delivered: whole,
      returned: whole,
      rto: whole,
      cancelled: whole,
      returnRate: amount,
    }),
  ),
  multiSkuOrders: list(
    record({
      orderId: text,
      status: text,
      settlement: amount,
      lines: list(record({ sku: text, productName: text, asin: text, units: whole })),
    }),
  ),
  otherCharges: CHARGES,
  formatCheck: record({
    missingColumns: list(record({ report: text, column: text, consequence: text })),
    unknownColumns: list(record({ report: text, column: text })),
    unrecognisedCharges: list(record({ rowType: text, description: text, rows: count, amount })),
    // Absent from months saved before it was counted.
    unreadableValues: absentOr(
      list(
        record({
          report: text,
          column: text,
          cells: count,
          firstLine: count,
          firstText: text,
          consequence: text,
        }),
      ),
    ),
    unrecognisedTotal: amount,
    clean: flag,
  }),
};

// Top-level values every stored report holds, whatever version saved it.
const SCALARS = {
  ordersProcessed: count,
  totalUnitsSold: whole,
  transactionRowsProcessed: count,
  ordersMonth: optionalText,
  adSpend: amount,
  netSettlementTotal: amount,
  transfersToBank: amount,
};

// Records an older version did not save, which the upgrade fills in: absent or null here. Account
// charges and the format check also count as absent when false, zero or empty, as the upgrade
// reads them.
const UPGRADED_WHEN_FALSE = new Set(["otherCharges", "formatCheck"]);

// The fee record of the oldest versions: named amounts, any of them absent.
const OLD_FEE_KEYS = [
  "sellingFees",
  "fbaFees",
  "otherTransactionFees",
  "otherAdjustments",
  "weightHandlingFees",
  "cancellationCharges",
  "totalAmazonFees",
];

function isRecord(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The path of the first value that does not fit `shape`, or null.
function misfit(value, shape, path) {
  if (typeof shape === "function") return shape(value) ? null : path;
  if (shape.absentOr) return value === undefined ? null : misfit(value, shape.absentOr, path);
  if (shape.entry) {
    if (!Array.isArray(value)) return path;
    for (let i = 0; i < value.length; i += 1) {
      const found = misfit(value[i], shape.entry, `${path}[${i}]`);
      if (found !== null) return found;
    }
    return null;
  }
  if (!isRecord(value)) return path;
  for (const [key, field] of Object.entries(shape.fields)) {
    const found = misfit(value[key], field, `${path}.${key}`);
    if (found !== null) return found;
  }
  return null;
}

function feesMisfit(fees) {
  if (!fees) return null;
  if (isRecord(fees) && fees.lines === undefined) {
    const bad = OLD_FEE_KEYS.find((key) => fees[key] !== undefined && !amount(fees[key]));
    return bad === undefined ? null : `fees.${bad}`;
  }
  return misfit(fees, CHARGES, "fees");
}

// What is wrong with a stored payload, as the path of the first value the views cannot show
// ("orderCounts.total", "skuBreakdown[2].unitsKept"), or null when it can be shown. `undefined`
// stands for a payload that did not read as JSON.
export function reportMisfit(payload) {
  if (payload === undefined) return "the payload is not JSON";
  if (!isRecord(payload)) return "the payload is not a record";
  if (payload.marketplace != null && !text(payload.marketplace)) return "marketplace";
  for (const [key, shape] of Object.entries(SCALARS)) {
    if (!shape(payload[key])) return key;
  }
  const fees = feesMisfit(payload.fees);
  if (fees !== null) return fees;
  for (const [key, shape] of Object.entries(SHAPES)) {
    const value = payload[key];
    if (value === undefined || value === null) continue;
    if (UPGRADED_WHEN_FALSE.has(key) && !value) continue;
    const found = misfit(value, shape, key);
    if (found !== null) return found;
  }
  return null;
}
