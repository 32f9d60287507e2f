import { readFileSync } from "node:fs";
import { describe, expect, test, vi } from "vitest";
import {
  buildReportCsv,
  csvCell,
  exportReportCsv,
  reportCsvFileName,
  saveReportCsv,
} from "./csvReport.js";
import { formatRupeesPaise } from "../data/format.js";
import { cost, makeReport, skuRow } from "./testReport.js";

const today = new Date("2026-10-05T20:00:00Z"); // 6 Oct in India, still 5 Oct in UTC

describe("csvCell", () => {
  test.each([
    [1500, "1500"],
    [-12, "-12"],
    [-0, "0"],
    [1e21, "1000000000000000000000"],
    [1500.5, "1500.50"],
    [12.5, "12.50"],
    [-0.35, "-0.35"],
    [-0.004, "-0.00"],
    [0.125, "0.13"],
    [2.675, "2.68"],
    [1.005, "1.01"],
    [NaN, "0"],
    [Infinity, "0"],
    [null, ""],
    [undefined, ""],
    ["plain", "plain"],
    ["", ""],
    ["a,b", '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ["line\nbreak", '"line\nbreak"'],
    ["cr\rhere", '"cr\rhere"'],
    ["₹ and —", "₹ and —"],
  ])("%o -> %s", (value, want) => {
    expect(csvCell(value)).toBe(want);
  });
});

// The screen and the file round an amount to the same paisa.
test.each([2.675, -2.675, 1.005, 0.285, 8.345, 1234.565, 0.125, -0.004, 1e-9])(
  "%s reads the same on the screen and in the CSV",
  (amount) => {
    const screen = formatRupeesPaise(amount)
      .replace("\u2212", "-")
      .replace(/[\u20b9,]/g, "");
    expect(csvCell(amount)).toBe(screen);
  },
);

describe("reportCsvFileName", () => {
  test.each([
    [{ ordersMonth: "2026-08" }, "Amazon", "zentally-amazon-2026-08.csv"],
    [
      { ordersMonth: null, ordersDateRange: { start: "2026-07-28", end: "2026-08-03" } },
      "Amazon",
      "zentally-amazon-2026-07-28-to-2026-08-03.csv",
    ],
    [
      {
        ordersMonth: null,
        ordersDateRange: { start: null, end: null },
        dateRange: { start: "2026-08-02", end: null },
      },
      "Flipkart",
      "zentally-flipkart-2026-08-02-to-end.csv",
    ],
    [
      {
        ordersMonth: null,
        ordersDateRange: { start: null, end: null },
        dateRange: { start: null, end: null },
      },
      "Amazon",
      "zentally-amazon-start-to-end.csv",
    ],
  ])("%j", (report, label, want) => {
    expect(reportCsvFileName(report, label)).toBe(want);
  });
});

// Every optional section present: a coverage warning, account charges, unsettled orders,
// a multi-SKU order, fee outliers, texts that need quoting, a SKU without a cost row.
function fullReport() {
  return makeReport({
    coverage: {
      ...makeReport().coverage,
      sufficient: false,
      ordersBeforePaymentsStart: 2,
      suggestedPaymentsStart: "2026-07-31",
    },
    adSpend: 1200.5,
    otherCharges: {
      lines: [{ key: "storage_fees", label: "Storage fees", amount: 300, ofWhich: false }],
      total: 300,
    },
    leakage: {
      unsettledOrders: [
        {
          orderId: "402-1",
          sku: "A-1",
          purchaseDate: "2026-08-29",
          status: "Shipped",
          itemPrice: 999,
          priceIsEstimated: false,
        },
        {
          orderId: "402-2",
          sku: "B-2",
          purchaseDate: "2026-08-30",
          status: "Shipped",
          itemPrice: 450.25,
          priceIsEstimated: true,
        },
      ],
      unsettledValue: 1449.25,
      feeOutliers: [{ orderId: "402-9", sku: "A-1", feeCharged: 120, typicalFee: 60, excess: 60 }],
      feeOutlierExcess: 60,
      reimbursementsReceived: 150,
      weightHandlingReversals: 40,
      pendingRelease: 500,
      totalRecoverable: 1449.25,
    },
    skuBreakdown: [
      skuRow("A-1", {
        productName: 'Steel bottle, 1 L "large"',
        asin: "B0A1",
        unitsSold: 8,
        netProductSales: 8000,
        attributedFees: 1600,
        ordersTotal: 7,
        ordersReturned: 1,
        unitsKept: 7,
        unitsReturned: 1,
        returnRate: 14.285714285714286,
      }),
      skuRow("B-2", {
        productName: "Lid",
        asin: "B0B2",
        unitsSold: 4,
        netProductSales: 2000,
        attributedFees: 400,
        ordersTotal: 3,
        unitsKept: 4,
      }),
    ],
    multiSkuOrders: [
      {
        orderId: "402-5",
        status: "Delivered",
        settlement: 1234.5,
        lines: [
          { sku: "A-1", productName: 'Steel bottle, 1 L "large"', asin: "B0A1", units: 1 },
          { sku: "B-2", productName: "Lid", asin: "B0B2", units: 2 },
        ],
      },
    ],
  });
}

describe("buildReportCsv", () => {
  test("a report with every section matches the golden text byte for byte", () => {
    const golden = readFileSync(new URL("./fixtures/full-report.csv", import.meta.url), "utf8");
    const text = buildReportCsv(fullReport(), [cost("A-1", 100, 18, 5, 2)], "Amazon", today);
    expect(text).toBe(golden);
    expect(text.charCodeAt(0)).not.toBe(0xfeff);
    expect(text.endsWith("\r\n")).toBe(false);
  });

  test("without optional sections the text ends after the weight-handling row and its blank row", () => {
    const text = buildReportCsv(makeReport(), [], "Amazon", today);
    expect(text.endsWith("Weight handling fees already reversed by Amazon,0,\r\n")).toBe(true);
    expect(text).not.toContain("WARNING");
    expect(text).toContain("Transaction rows processed,30\r\n\r\nORDERS\r\n");
    expect(text).toContain(
      "B-2,Lid,,3,4,4,0,0,0,0,2000,400,20,0,0,0,0,0,0,1600,80,no - COGS counted as 0\r\n",
    );
  });

  test("no orders: empty share cells and a 0.0% return rate", () => {
    const counts = {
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
    };
    const text = buildReportCsv(
      makeReport({ orderCounts: counts, ordersMonth: null }),
      [],
      "Amazon",
      today,
    );
    expect(text).toContain("Delivered,0,\r\n");
    expect(text).toContain("Return rate (returned + RTO),,0.0%\r\n");
    expect(text).toContain("Order month,(spans months)\r\n");
  });

  test("payments ending too soon give the other warning", () => {
    const report = makeReport({
      coverage: { ...makeReport().coverage, sufficient: false, trailingDays: 9 },
    });
    expect(buildReportCsv(report, [], "Amazon", today)).toContain(
      "WARNING,Payments end only 9 days after the last order. Figures are incomplete - re-export payments through 2026-09-20.\r\n\r\n",
    );
  });

  test("a cost row holding text is written as no cost", () => {
    const damaged = { ...cost("B-2", 100, 18), packing_cost: "abc" };
    const text = buildReportCsv(makeReport(), [damaged], "Amazon", today);
    expect(text).toContain(
      "B-2,Lid,,3,4,4,0,0,0,0,2000,400,20,0,0,0,0,0,0,1600,80,no - COGS counted as 0\r\n",
    );
    expect(text).not.toMatch(/NaN|abc/);
  });

  test("amounts read back as null from a stored report leave their cell empty", () => {
    const report = makeReport({ transfersToBank: null, adSpend: null });
    const text = buildReportCsv(report, [], "Amazon", today);
    expect(text).toContain("Transferred to bank,\r\n");
    expect(text).toContain("\r\nAdvertising,\r\n");
  });
});

describe("saving", () => {
  const report = makeReport();

  test("cancelled: nothing is written", async () => {
    const invoke = vi.fn();
    const saveDialog = vi.fn().mockResolvedValue(null);
    expect(await saveReportCsv(report, [], "Amazon", { saveDialog, invoke })).toBeNull();
    expect(saveDialog).toHaveBeenCalledWith({
      defaultPath: "zentally-amazon-2026-08.csv",
      filters: [{ name: "CSV spreadsheet", extensions: ["csv"] }],
    });
    expect(invoke).not.toHaveBeenCalled();
    expect(await exportReportCsv(report, [], "Amazon", { saveDialog, invoke })).toBeNull();
  });

  test("saved: the text goes through write_text_file at the chosen path", async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const saveDialog = vi.fn().mockResolvedValue("/home/s/aug.csv");
    const message = await exportReportCsv(report, [], "Amazon", { saveDialog, invoke, today });
    expect(message).toEqual({ kind: "ok", text: "Saved to /home/s/aug.csv" });
    expect(invoke).toHaveBeenCalledWith("write_text_file", {
      path: "/home/s/aug.csv",
      contents: buildReportCsv(report, [], "Amazon", today),
    });
  });

  test.each([
    [
      "a refusal text",
      "Could not write /ro/aug.csv: Permission denied (os error 13)",
      "Export failed: Could not write /ro/aug.csv: Permission denied (os error 13)",
    ],
    ["an error object", new Error("dialog gone"), "Export failed: Error: dialog gone"],
  ])("failed with %s", async (_, failure, text) => {
    const invoke = vi.fn().mockRejectedValue(failure);
    const saveDialog = vi.fn().mockResolvedValue("/ro/aug.csv");
    expect(await exportReportCsv(report, [], "Amazon", { saveDialog, invoke })).toEqual({
      kind: "error",
      text,
    });
  });
});
