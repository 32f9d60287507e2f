import { describe, expect, test } from "vitest";
import {
  errorText,
  fileBaseName,
  formatDate,
  formatDateRange,
  formatMonth,
  formatRupees,
  formatRupeesPaise,
} from "./format.js";

describe("formatRupees", () => {
  test.each([
    [1234567.4, "₹12,34,567"],
    [-2500, "−₹2,500"],
    [0.5, "₹1"],
    [-0.5, "−₹1"],
    [2.5, "₹3"],
    [999.49, "₹999"],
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
    [null, "₹0.00"],
    [NaN, "₹0.00"],
  ])("%s gives %s", (amount, expected) => {
    expect(formatRupeesPaise(amount)).toBe(expected);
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
