import { describe, expect, test } from "vitest";
import {
  errorText,
  fileBaseName,
  formatDate,
  formatDateRange,
  formatMonth,
  formatRupees,
  formatRupeesPaise,
  roundHalfAway,
} from "./format.js";

describe("formatRupees", () => {
  test.each([
    [1234567.4, "₹12,34,567"],
    [-2500, "−₹2,500"],
    [0.5, "₹1"],
    [-0.5, "−₹1"],
    [2.5, "₹3"],
    [999.49, "₹999"],
    [0.49999999999999994, "₹0"],
    [1234567.5, "₹12,34,568"],
    [100000, "₹1,00,000"],
    [-0.4, "−₹0"],
    [0, "₹0"],
    [-0, "₹0"],
    [null, "₹0"],
    [undefined, "₹0"],
    [NaN, "₹0"],
    [Infinity, "₹0"],
    [-Infinity, "₹0"],
  ])("%s gives %s", (amount, expected) => {
    expect(formatRupees(amount)).toBe(expected);
  });
});

describe("formatRupeesPaise", () => {
  test.each([
    [1234.5, "₹1,234.50"],
    [-1234567.891, "−₹12,34,567.89"],
    [0.005, "₹0.01"],
    [12, "₹12.00"],
    // half a paisa as written rounds away from zero, whatever its binary value
    [2.675, "₹2.68"],
    [-2.675, "−₹2.68"],
    [1.005, "₹1.01"],
    [0.285, "₹0.29"],
    [1.0049999, "₹1.00"],
    [-0.004, "−₹0.00"],
    [null, "₹0.00"],
    [NaN, "₹0.00"],
  ])("%s gives %s", (amount, expected) => {
    expect(formatRupeesPaise(amount)).toBe(expected);
  });
});

describe("roundHalfAway", () => {
  test.each([
    [2.675, 2, 2.68],
    [-2.675, 2, -2.68],
    [1.005, 2, 1.01],
    [0.125, 2, 0.13],
    [12.5, 0, 13],
    [-12.5, 0, -13],
    [2.4999, 0, 2],
    [5e-7, 6, 0.000001],
    [1e-7, 2, 0],
    [1.5e21, 2, 1.5e21],
    [NaN, 2, NaN],
  ])("%s to %i places is %s", (value, decimals, expected) => {
    expect(roundHalfAway(value, decimals)).toBe(expected);
  });
});

describe("formatDate", () => {
  test.each([
    ["2026-08-05", "5 Aug 2026"],
    ["2026-08-01", "1 Aug 2026"],
    // 20:00 UTC is already the next day in India.
    ["2026-08-05T20:00:00Z", "6 Aug 2026"],
    ["2026-08-05 10:00:00", "5 Aug 2026"],
    // Not the ISO form, so the parser reads local midnight.
    [" 2026-08-01", "1 Aug 2026"],
    // Five digits are no ISO year either: local midnight of that year.
    ["20260", "1 Jan 20260"],
    ["+020260-08-05", "5 Aug 20260"],
    ["not a date", "not a date"],
    ["", ""],
  ])("%j gives %j", (text, expected) => {
    expect(formatDate(text)).toBe(expected);
  });

  test.each(["America/Los_Angeles", "Pacific/Kiritimati", "UTC"])(
    "a date alone keeps its calendar day in %s",
    (timeZone) => {
      const saved = process.env.TZ;
      process.env.TZ = timeZone;
      try {
        expect(formatDate("2026-08-01")).toBe("1 Aug 2026");
        expect(formatDateRange({ start: "2026-08-01", end: "2026-08-31" })).toBe(
          "1 Aug → 31 Aug 2026",
        );
      } finally {
        process.env.TZ = saved;
      }
    },
  );
});

describe("formatMonth", () => {
  test.each([
    ["2026-08", "August 2026"],
    ["2026-01", "January 2026"],
    ["2026", "January 2026"],
    ["unknown", "unknown"],
    ["2026-xx", "2026-xx"],
    ["", ""],
  ])("%j gives %j", (key, expected) => {
    expect(formatMonth(key)).toBe(expected);
  });
});

describe("formatDateRange", () => {
  test.each([
    [{ start: "2025-12-28", end: "2026-01-03" }, "28 Dec 2025 → 3 Jan 2026"],
    [{ start: "2026-08-01", end: "2026-08-31" }, "1 Aug → 31 Aug 2026"],
    [{ start: "2026-07-28", end: "2026-08-03" }, "28 Jul → 3 Aug 2026"],
    [{ start: "2026-08-01", end: null }, "—"],
    [{ start: "", end: "2026-08-31" }, "—"],
    [{}, "—"],
    [null, "—"],
    [undefined, "—"],
    [{ start: "soon", end: "2026-08-31" }, "soon → 2026-08-31"],
  ])("%j gives %j", (range, expected) => {
    expect(formatDateRange(range)).toBe(expected);
  });
});

describe("fileBaseName", () => {
  test.each([
    ["C:\\Users\\seller\\Downloads\\orders.txt", "orders.txt"],
    ["/home/seller/reports/payments.csv", "payments.csv"],
    ["C:\\mixed/folders\\ads.csv", "ads.csv"],
    ["orders.txt", "orders.txt"],
    ["/home/seller/", ""],
  ])("%j gives %j", (path, expected) => {
    expect(fileBaseName(path)).toBe(expected);
  });
});

describe("errorText", () => {
  test.each([
    [
      "Orders report not found — pick the .txt file again.",
      "Orders report not found — pick the .txt file again.",
    ],
    [new Error("database is locked"), "database is locked"],
    [42, "42"],
    [null, "null"],
  ])("%j gives %j", (failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });
});
