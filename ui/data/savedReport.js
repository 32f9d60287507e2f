// Snapshots saved by older versions, brought to the current report shape, and the period under
// which a report is saved.

import { formatDateRange, formatMonth } from "./format.js";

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
    unrecognisedTotal: 0,
    clean: true,
  };
}

function isRecord(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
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
  return report;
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
