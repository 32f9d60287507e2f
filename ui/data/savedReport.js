// Snapshots saved by older versions, brought to the current report shape, and the period under
// which a report is saved.

import { formatDateRange, formatMonth } from "./format.js";
import { reportMisfit } from "./reportCheck.js";

const OLD_FEE_LINES = [
  ["selling_fees", "Selling fees (referral + closing)", "sellingFees", false],
  ["fba_fees", "FBA fees", "fbaFees", false],
  ["other_transaction_fees", "Other transaction fees", "otherTransactionFees", false],
  ["other_adjustments", "Other adjustments", "otherAdjustments", false],
  ["weight_handling_fees", "of which weight handling", "weightHandlingFees", true],
  ["cancellation_charges", "of which cancellations", "cancellationCharges", true],
];

function emptyFormatCheck() {
  return {
    missingColumns: [],
    unknownColumns: [],
    unrecognisedCharges: [],
    unreadableValues: [],
    unrecognisedTotal: 0,
    clean: true,
  };
}

function isRecord(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const noDates = () => ({ start: null, end: null });
const noCharges = () => ({ lines: [], total: 0 });

// The records every view reads without looking first, each as a report without any rows would
// hold it. A damaged or hand-edited snapshot that lacks one still opens instead of failing.
const EMPTY_RECORDS = {
  orderCounts: () => ({
    total: 0,
    delivered: 0,
    inTransit: 0,
    returned: 0,
    rto: 0,
    cancelled: 0,
    pending: 0,
    other: 0,
    successful: 0,
    returnRate: 0,
  }),
  ordersDateRange: noDates,
  dateRange: noDates,
  // Nothing to check against, so no warning about the payments' dates.
  coverage: () => ({
    trailingDays: null,
    recommendedTrailingDays: 0,
    sufficient: true,
    suggestedPaymentsEnd: null,
    leadingGapDays: null,
    ordersBeforePaymentsStart: 0,
    suggestedPaymentsStart: null,
  }),
  revenue: () => ({ productSales: 0, shippingCredits: 0, promotionalRebates: 0, grossRevenue: 0 }),
  fees: noCharges,
  taxes: () => ({ gstOnSales: 0, tcs: 0, tds: 0 }),
  refunds: () => ({ refundCount: 0, refundGrossAmount: 0 }),
  leakage: () => ({
    unsettledOrders: [],
    unsettledValue: 0,
    feeOutliers: [],
    feeOutlierExcess: 0,
    reimbursementsReceived: 0,
    weightHandlingReversals: 0,
    pendingRelease: 0,
    totalRecoverable: 0,
  }),
};
const LISTS = ["skuBreakdown", "stateBreakdown", "multiSkuOrders"];

function withEmptyRecords(report) {
  let filled = report;
  const put = (key, value) => {
    if (filled === report) filled = { ...report };
    filled[key] = value;
  };
  for (const [key, empty] of Object.entries(EMPTY_RECORDS)) {
    if (!isRecord(report[key])) put(key, empty());
  }
  for (const key of LISTS) {
    if (!Array.isArray(report[key])) put(key, []);
  }
  return filled;
}

// Answers null for a payload that is not a report record at all. Never changes the payload.
export function normaliseSavedReport(payload) {
  if (!isRecord(payload)) return null;
  let report = payload;

  // The oldest snapshots were worked out without account charges; the dashboard says so.
  if (!report.otherCharges) {
    report = { ...report, staleModel: true, otherCharges: { lines: [], total: 0 } };
  }

  const fees = report.fees;
  if (fees && !Array.isArray(fees.lines)) {
    const lines = OLD_FEE_LINES.map(([key, label, oldKey, ofWhich]) => ({
      key,
      label,
      amount: fees[oldKey] ?? 0,
      ofWhich,
    }));
    report = { ...report, fees: { lines, total: fees.totalAmazonFees ?? 0 } };
  }
  if (report.marketplace === undefined || report.marketplace === null) {
    report = { ...report, marketplace: "amazon" };
  }

  if (!report.formatCheck) {
    report = { ...report, formatCheck: emptyFormatCheck() };
  }
  // A check saved before unreadable cells were counted has no `unreadableValues` and stays as
  // stored: the views read it as an empty list.
  return withEmptyRecords(report);
}

// A saved row ({ meta, report }) as it can be shown: { meta, report } with the report brought to
// today's shape, or { meta, report: null, misfit } when its payload did not read or holds a value
// that cannot be shown (`misfit` names it, for the log); null when there is no row.
export function readSavedReport(saved) {
  if (!saved) return null;
  const misfit = reportMisfit(saved.report);
  if (misfit !== null) return { meta: saved.meta, report: null, misfit };
  return { meta: saved.meta, report: normaliseSavedReport(saved.report) };
}

function nonEmptyText(value) {
  return typeof value === "string" && value !== "";
}

export function periodKey(report) {
  if (nonEmptyText(report?.ordersMonth)) return report.ordersMonth;
  const range = report?.ordersDateRange;
  if (range?.start && range?.end) return `${range.start}..${range.end}`;
  return "unknown";
}

export function periodLabel(report) {
  if (nonEmptyText(report?.ordersMonth)) return formatMonth(report.ordersMonth);
  return formatDateRange(report?.ordersDateRange);
}
