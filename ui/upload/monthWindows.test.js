import { describe, expect, test } from "vitest";
import {
  checkReportDates,
  dayDifference,
  defaultMonth,
  monthOfWindow,
  monthWindow,
  recentMonths,
  windowForMonth,
} from "./monthWindows.js";

const day = (y, m, d) => new Date(y, m - 1, d);

describe("monthWindow", () => {
  test.each([
    {
      name: "August 2026 seen on 15 Oct 2026",
      args: [2026, 7, day(2026, 10, 15)],
      want: {
        key: "2026-7",
        label: "August 2026",
        monthName: "August",
        settled: true,
        settlesOn: "20 Sep 2026",
        orders: { from: "08/01/2026", to: "08/31/2026" },
        transactions: { from: "08/01/2026", to: "09/20/2026" },
        transactionFile: "2026Aug1-2026Sep20CustomUnifiedTransaction.csv",
      },
    },
    {
      name: "September 2026 still settling on 15 Oct 2026",
      args: [2026, 8, day(2026, 10, 15)],
      want: {
        key: "2026-8",
        label: "September 2026",
        monthName: "September",
        settled: false,
        settlesOn: "20 Oct 2026",
        orders: { from: "09/01/2026", to: "09/30/2026" },
        transactions: { from: "09/01/2026", to: "10/15/2026" },
        transactionFile: "2026Sep1-2026Oct15CustomUnifiedTransaction.csv",
      },
    },
    {
      name: "December 2025 seen on 25 Jan 2026",
      args: [2025, 11, day(2026, 1, 25)],
      want: {
        key: "2025-11",
        label: "December 2025",
        monthName: "December",
        settled: true,
        settlesOn: "20 Jan 2026",
        orders: { from: "12/01/2025", to: "12/31/2025" },
        transactions: { from: "12/01/2025", to: "01/20/2026" },
        transactionFile: "2025Dec1-2026Jan20CustomUnifiedTransaction.csv",
      },
    },
  ])("$name", ({ args, want }) => {
    expect(monthWindow(...args)).toEqual(want);
  });

  test("the settle day is the 20th: settled on it, still settling the day before", () => {
    const onThe20th = monthWindow(2026, 8, new Date(2026, 9, 20, 0, 0, 1));
    expect(onThe20th.settled).toBe(true);
    expect(onThe20th.transactions.to).toBe("10/20/2026");
    const onThe19th = monthWindow(2026, 8, new Date(2026, 9, 19, 23, 59));
    expect(onThe19th.settled).toBe(false);
    expect(onThe19th.transactions.to).toBe("10/19/2026");
  });
});

describe("month list", () => {
  test("seen on 15 Oct 2026 it starts with September 2026 and defaults to August", () => {
    const list = recentMonths(day(2026, 10, 15));
    expect(list).toHaveLength(12);
    expect(list.map((w) => w.key).slice(0, 2)).toEqual(["2026-8", "2026-7"]);
    expect(list[11].label).toBe("October 2025");
    expect(list[0].settled).toBe(false);
    expect(defaultMonth(list).label).toBe("August 2026");
  });

  test("seen on 20 Oct 2026 the default is September 2026", () => {
    expect(defaultMonth(recentMonths(day(2026, 10, 20))).label).toBe("September 2026");
  });

  test("in January the first window is December of the year before", () => {
    const [first] = recentMonths(day(2027, 1, 5), 3);
    expect(first.label).toBe("December 2026");
    expect(first.settlesOn).toBe("20 Jan 2027");
    expect(first.settled).toBe(false);
  });

  test("with nothing settled the default is the first window", () => {
    const list = recentMonths(day(2026, 10, 1), 1);
    expect(defaultMonth(list)).toBe(list[0]);
  });

  test("window keys and month keys convert both ways", () => {
    expect(monthOfWindow("2026-7")).toBe("2026-08");
    expect(monthOfWindow("2025-11")).toBe("2025-12");
    expect(windowForMonth("2026-01", day(2026, 10, 15)).key).toBe("2026-0");
  });
});

describe("dayDifference", () => {
  test.each([
    ["2026-08-01", "2026-08-03", 2],
    ["2026-08-03", "2026-08-01", -2],
    ["2026-08-01", "08/01/2026", 0],
    // Across a daylight-saving change a day still counts as one whatever the zone.
    ["2026-03-28", "2026-03-30", 2],
    ["2026-10-24", "2026-10-26", 2],
  ])("%s to %s is %i", (a, b, want) => {
    expect(dayDifference(a, b)).toBe(want);
  });
});

describe("checkReportDates", () => {
  const today = day(2026, 10, 15);
  const august = monthWindow(2026, 7, today);
  const augustOrders = {
    rows: 400,
    firstDate: "2026-08-01",
    lastDate: "2026-08-31",
    month: "2026-08",
    busiestMonth: "2026-08",
  };
  const tx = (firstDate, lastDate) => ({
    rows: 600,
    firstDate,
    lastDate,
    month: null,
    busiestMonth: null,
  });
  const augustFix = { from: "08/01/2026", to: "09/20/2026" };

  test.each([
    ["1 Aug to 22 Sep", "2026-08-01", "2026-09-22"],
    ["3 Aug to 18 Sep: two days each side", "2026-08-03", "2026-09-18"],
  ])("no warning: %s", (_, f, l) => {
    expect(checkReportDates(augustOrders, tx(f, l), august, today)).toEqual([]);
  });

  test.each([
    {
      name: "starts on 4 Aug",
      range: ["2026-08-04", "2026-09-20"],
      title: "This transaction report starts too late",
      detail:
        "It starts on 4 Aug 2026, after August began, so the money for August's earliest orders is missing and profit will read low. Export it again with these dates:",
    },
    {
      name: "starts late and ends early: one warning naming both",
      range: ["2026-08-04", "2026-09-17"],
      title: "This transaction report starts too late",
      detail:
        "It starts on 4 Aug 2026, after August began, so the money for August's earliest orders is missing and profit will read low. It also ends too early, on 17 Sep 2026. Export it again with these dates:",
    },
    {
      name: "ends on 17 Sep",
      range: ["2026-08-01", "2026-09-17"],
      title: "This transaction report ends too early",
      detail:
        "It ends on 17 Sep 2026. Amazon hadn't paid for August's last orders by then, so they look unpaid and profit will read low. Export it again with these dates:",
    },
    {
      name: "1 to 30 July ends only two days before August: ends too early, not another month",
      range: ["2026-07-01", "2026-07-30"],
      title: "This transaction report ends too early",
      detail:
        "It ends on 30 Jul 2026. Amazon hadn't paid for August's last orders by then, so they look unpaid and profit will read low. Export it again with these dates:",
    },
    {
      name: "ending 29 July is another month",
      range: ["2026-07-01", "2026-07-29"],
      title: "This transaction report is for a different month, not August",
      detail:
        "It runs from 1 Jul 2026 to 29 Jul 2026, which misses August's orders, so they would all look unpaid. Export August's with these dates:",
    },
    {
      name: "starting after the window ends is another month",
      range: ["2026-09-23", "2026-10-10"],
      title: "This transaction report is for a different month, not August",
      detail:
        "It runs from 23 Sep 2026 to 10 Oct 2026, which misses August's orders, so they would all look unpaid. Export August's with these dates:",
    },
  ])("$name", ({ range, title, detail }) => {
    expect(checkReportDates(augustOrders, tx(...range), august, today)).toEqual([
      { slot: "transactions", title, detail, fix: augustFix },
    ]);
  });

  test("an orders report spanning months: the fix is the busiest month, else the selected one", () => {
    const spanning = {
      rows: 10,
      firstDate: "2026-07-20",
      lastDate: "2026-08-31",
      month: null,
      busiestMonth: "2026-07",
    };
    const [withBusiest] = checkReportDates(spanning, null, august, today);
    expect(withBusiest).toEqual({
      slot: "orders",
      title: "This orders report covers more than one month",
      detail:
        "It runs from 20 Jul 2026 to 31 Aug 2026. Zentally works out one calendar month at a time, so a report that mixes two months gives a profit that belongs to neither. Export July on its own:",
      fix: { from: "07/01/2026", to: "07/31/2026" },
    });
    const [fallback] = checkReportDates({ ...spanning, busiestMonth: null }, null, august, today);
    expect(fallback.fix).toEqual({ from: "08/01/2026", to: "08/31/2026" });
    expect(fallback.detail).toMatch(/Export August on its own:$/);
  });

  test("the orders warning comes first, and the orders report's month decides the window", () => {
    const spanning = {
      rows: 10,
      firstDate: "2026-07-20",
      lastDate: "2026-08-31",
      month: null,
      busiestMonth: "2026-07",
    };
    const warnings = checkReportDates(spanning, tx("2026-08-01", "2026-09-20"), august, today);
    expect(warnings.map((w) => w.slot)).toEqual(["orders", "transactions"]);
    expect(warnings[1].title).toBe("This transaction report starts too late");
    expect(warnings[1].fix).toEqual({ from: "07/01/2026", to: "08/20/2026" });
  });

  test("without an orders report the selected month counts; with one, its month even outside the list", () => {
    const marchTx = tx("2026-03-01", "2026-04-20");
    expect(checkReportDates(null, marchTx, august, today)[0].title).toBe(
      "This transaction report is for a different month, not August",
    );
    const marchOrders = {
      ...augustOrders,
      firstDate: "2026-03-01",
      lastDate: "2026-03-31",
      month: "2026-03",
    };
    expect(checkReportDates(marchOrders, marchTx, august, today)).toEqual([]);
  });

  test("an unsettled window compares with today", () => {
    const september = monthWindow(2026, 8, today);
    const septOrders = {
      ...augustOrders,
      firstDate: "2026-09-01",
      lastDate: "2026-09-30",
      month: "2026-09",
    };
    expect(checkReportDates(septOrders, tx("2026-09-01", "2026-10-13"), september, today)).toEqual(
      [],
    );
    const [early] = checkReportDates(septOrders, tx("2026-09-01", "2026-10-12"), september, today);
    expect(early.title).toBe("This transaction report ends too early");
    expect(early.fix).toEqual({ from: "09/01/2026", to: "10/15/2026" });
  });

  test("previews without dates raise nothing", () => {
    const undated = { rows: 3, firstDate: null, lastDate: null, month: null, busiestMonth: null };
    expect(checkReportDates(undated, undated, august, today)).toEqual([]);
    expect(checkReportDates(undefined, undefined, august, today)).toEqual([]);
  });
});
