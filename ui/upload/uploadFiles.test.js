import { describe, expect, test } from "vitest";
import {
  addedFiles,
  blockedText,
  calculateLabel,
  dateWarningSummary,
  dialogExtensions,
  dropOutcome,
  dropTargetSlot,
  hasExtension,
  isPointInside,
  monthFromOrders,
  pathsBySlot,
  updatedFiles,
  uploadReadiness,
} from "./uploadFiles.js";
import { marketplaceById } from "./marketplaces.js";
import { recentMonths } from "./monthWindows.js";

const amazon = marketplaceById("amazon");
const flipkart = marketplaceById("flipkart");
const slotOf = (entry, id) => entry.files.find((s) => s.id === id);
const ordersSlot = slotOf(amazon, "orders");
const transactionsSlot = slotOf(amazon, "transactions");
const settlementsSlot = slotOf(flipkart, "settlements");
const adsSlot = slotOf(flipkart, "ads");

const box = (left, top, right, bottom) => ({
  getBoundingClientRect: () => ({ left, top, right, bottom }),
});

describe("hasExtension", () => {
  test.each([
    ["/home/s/12345.txt", [".txt"], true],
    ["C:\\Reports\\ORDERS.TXT", [".txt"], true],
    ["/home/s/report.csv", [".txt"], false],
    ["/home/s/txt", [".txt"], false],
    ["/home/s/book.xls", [".xlsx", ".xls"], true],
    ["/home/s/book.xlsx.bak", [".xlsx", ".xls"], false],
  ])("%s with %j", (path, extensions, expected) => {
    expect(hasExtension(path, extensions)).toBe(expected);
  });
});

test("dialogExtensions drops the leading dots", () => {
  expect(dialogExtensions(ordersSlot)).toEqual(["txt"]);
  expect(dialogExtensions(settlementsSlot)).toEqual(["xlsx", "xls"]);
});

describe("isPointInside", () => {
  const element = box(10, 20, 110, 70);
  test.each([
    [10, 20, true],
    [110, 70, true],
    [60, 45, true],
    [9.5, 45, false],
    [60, 70.5, false],
  ])("(%d, %d)", (x, y, expected) => {
    expect(isPointInside(element, x, y)).toBe(expected);
  });
  test("no element is never inside", () => {
    expect(isPointInside(null, 0, 0)).toBe(false);
  });
});

describe("dropTargetSlot", () => {
  const boxes = { orders: box(0, 0, 100, 100), transactions: box(0, 100, 100, 200) };
  const boxOf = (id) => boxes[id] ?? null;
  test.each([
    [{ x: 50, y: 50 }, 1, "orders"],
    // The shared edge belongs to the first slot in slot order.
    [{ x: 50, y: 100 }, 1, "orders"],
    [{ x: 100, y: 300 }, 2, "transactions"],
    [{ x: 100, y: 300 }, 1, null],
    [{ x: 100, y: 150 }, undefined, "transactions"],
    [{ x: 500, y: 50 }, 1, null],
  ])("%j at ratio %s", (position, ratio, expected) => {
    expect(dropTargetSlot(amazon.files, boxOf, position, ratio)?.id ?? null).toBe(expected);
  });
  test("slots without a box on screen never match", () => {
    expect(dropTargetSlot(amazon.files, () => null, { x: 0, y: 0 }, 1)).toBeNull();
  });
});

describe("dropOutcome", () => {
  const three = ["/d/a.csv", "/d/b.csv", "/d/c.csv"];
  test.each([
    [
      "single slot keeps the first fitting file",
      transactionsSlot,
      ["/d/x.txt", ...three],
      { paths: ["/d/a.csv"] },
    ],
    [
      "multiple slot keeps every fitting file",
      { ...transactionsSlot, multiple: true },
      three,
      { paths: three },
    ],
    [
      "nothing fits the orders slot",
      ordersSlot,
      ["/d/a.csv"],
      { error: "That file isn't .txt — check the box you dropped it on." },
    ],
    [
      "nothing fits a slot of two extensions",
      settlementsSlot,
      ["/d/a.csv"],
      { error: "That file isn't .xlsx or .xls — check the box you dropped it on." },
    ],
  ])("%s", (_name, slot, paths, expected) => {
    expect(dropOutcome(slot, paths)).toEqual(expected);
  });
});

describe("slot lists", () => {
  const file = (path, fields = {}) => ({
    path,
    rowCount: null,
    countLoading: true,
    countError: null,
    preview: null,
    ...fields,
  });

  test("a single slot's new file replaces the old one, a refused one included", () => {
    const before = [file("/d/old.csv", { countLoading: false, countError: "Wrong report." })];
    expect(addedFiles(before, transactionsSlot, ["/d/new.csv"])).toEqual([file("/d/new.csv")]);
  });

  test("a multiple slot keeps its files and adds each new path once", () => {
    const before = [file("/d/a.xlsx", { countLoading: false, rowCount: 4 })];
    expect(addedFiles(before, settlementsSlot, ["/d/a.xlsx", "/d/b.xlsx", "/d/b.xlsx"])).toEqual([
      before[0],
      file("/d/b.xlsx"),
    ]);
  });

  test("a slot without preview or count lists the file as not loading", () => {
    expect(addedFiles([], adsSlot, ["/d/ads.csv"])).toEqual([
      file("/d/ads.csv", { countLoading: false }),
    ]);
  });

  test("an answer goes to the entry with its path, or nowhere", () => {
    const list = [file("/d/a.xlsx"), file("/d/b.xlsx")];
    expect(updatedFiles(list, "/d/b.xlsx", { countLoading: false, rowCount: 9 })).toEqual([
      list[0],
      file("/d/b.xlsx", { countLoading: false, rowCount: 9 }),
    ]);
    expect(updatedFiles(list, "/d/gone.xlsx", { rowCount: 1 })).toBe(list);
    expect(updatedFiles(undefined, "/d/a.xlsx", { rowCount: 1 })).toBeUndefined();
  });
});

describe("readiness", () => {
  const accepted = (path) => ({
    path,
    rowCount: 3,
    countLoading: false,
    countError: null,
    preview: null,
  });
  test.each([
    ["nothing chosen", amazon, {}, ["orders", "transactions"], false, false],
    ["orders only", amazon, { orders: [accepted("/o.txt")] }, ["transactions"], false, false],
    [
      "both files, one still reading",
      amazon,
      {
        orders: [accepted("/o.txt")],
        transactions: [{ ...accepted("/t.csv"), countLoading: true }],
      },
      [],
      false,
      true,
    ],
    [
      "a refused file",
      amazon,
      {
        orders: [accepted("/o.txt")],
        transactions: [{ ...accepted("/t.csv"), countError: "No." }],
      },
      [],
      true,
      false,
    ],
    [
      "optional slot left empty",
      flipkart,
      { orders: [accepted("/o.xlsx")], settlements: [accepted("/s.xlsx")] },
      [],
      false,
      true,
    ],
    [
      "no parse operation",
      marketplaceById("meesho"),
      { orders: [accepted("/o.csv")], payments: [accepted("/p.csv")] },
      [],
      false,
      false,
    ],
  ])("%s", (_name, entry, files, missing, refused, ready) => {
    const result = uploadReadiness(entry, files);
    expect(result.missing.map((s) => s.id)).toEqual(missing);
    expect(result.refused).toBe(refused);
    expect(result.ready).toBe(ready);
  });

  test.each([
    [[ordersSlot, transactionsSlot], "Still needed: orders report, transaction report"],
    [[transactionsSlot], "Still needed: transaction report"],
    [[], "Replace the file marked in red above to continue."],
  ])("blocked text %#", (missing, expected) => {
    expect(blockedText(missing)).toBe(expected);
  });
});

test.each([
  [
    1,
    "One report's dates don't look right (see above). You can still calculate, but the profit may be wrong until you export again.",
  ],
  [
    2,
    "Your reports' dates don't look right (see above). You can still calculate, but the profit may be wrong until you export again.",
  ],
])("date warning summary for %d", (count, expected) => {
  expect(dateWarningSummary(count)).toBe(expected);
});

test.each([
  [true, 1, "Calculating…"],
  [false, 1, "Calculate anyway"],
  [false, 0, "Calculate net profit"],
])("calculate label (calculating %s, %d warnings)", (calculating, warnings, expected) => {
  expect(calculateLabel(calculating, warnings)).toBe(expected);
});

test("paths by slot cover every slot in list order", () => {
  const files = {
    settlements: [{ path: "/s2.xlsx" }, { path: "/s1.xlsx" }],
    orders: [{ path: "/o.xlsx" }],
  };
  expect(pathsBySlot(flipkart, files)).toEqual({
    orders: ["/o.xlsx"],
    settlements: ["/s2.xlsx", "/s1.xlsx"],
    ads: [],
  });
});

describe("monthFromOrders", () => {
  const today = new Date(2026, 9, 15);
  const months = recentMonths(today);
  test.each([
    [
      "2026-06",
      "2026-7",
      {
        key: "2026-5",
        note: "Your orders report is for June 2026, so the month above now shows June 2026.",
      },
    ],
    ["2026-08", "2026-7", null],
    ["2026-10", "2026-7", null],
    ["2025-09", "2026-7", null],
    [null, "2026-7", null],
  ])("%s with %s selected", (month, selected, expected) => {
    expect(monthFromOrders(month, selected, months, today)).toEqual(expected);
  });
});
