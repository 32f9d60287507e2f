import { beforeEach, describe, expect, test, vi } from "vitest";
import { invoke } from "../data/host.js";
import { MARKETPLACES, marketplaceById, marketplaceLabel } from "./marketplaces.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn() }));

beforeEach(() => {
  invoke.mockReset();
  invoke.mockResolvedValue("answer");
});

describe("catalogue lookups", () => {
  test("the catalogue order and which entries can be calculated", () => {
    expect(MARKETPLACES.map((m) => [m.id, m.label, m.available, typeof m.parse])).toEqual([
      ["amazon", "Amazon", true, "function"],
      ["flipkart", "Flipkart", false, "function"],
      ["meesho", "Meesho", false, "undefined"],
    ]);
  });

  test.each([
    ["amazon", "amazon"],
    ["flipkart", "flipkart"],
    ["meesho", "meesho"],
    ["snapdeal", "amazon"],
    ["", "amazon"],
    [null, "amazon"],
    [undefined, "amazon"],
  ])("marketplaceById(%j) is %j", (id, expected) => {
    expect(marketplaceById(id).id).toBe(expected);
  });

  test.each([
    ["amazon", "Amazon"],
    ["flipkart", "Flipkart"],
    ["meesho", "Meesho"],
    ["snapdeal", "snapdeal"],
    ["", ""],
    [null, null],
    [undefined, undefined],
  ])("marketplaceLabel(%j) is %j", (id, expected) => {
    expect(marketplaceLabel(id)).toBe(expected);
  });
});

describe("slots", () => {
  test("the texts shown for each marketplace and slot", () => {
    const texts = MARKETPLACES.map((m) => [
      m.label,
      m.blurb,
      m.files.map((s) => [
        s.label,
        s.hint,
        s.omittedWarning,
        s.source?.linkLabel,
        s.source?.settings,
      ]),
    ]);
    expect(texts).toEqual([
      [
        "Amazon",
        "All Orders flat file and the Date Range Transaction report.",
        [
          [
            "Orders report",
            "The .txt file — says what sold",
            undefined,
            "Open All Orders in Seller Central",
            ["All Orders tab", "Type of report: Order Date", "Event Date: Exact dates"],
          ],
          [
            "Transaction report",
            "The .csv file — says what Amazon paid you",
            undefined,
            "Open Reports Repository in Seller Central",
            [
              "Account Type: All (Unified Reports)",
              "Report Type: Transaction",
              "Reporting Date Range: Custom Date Range",
            ],
          ],
        ],
      ],
      [
        "Flipkart",
        "Orders list, your settlement workbooks, and the ads report.",
        [
          [
            "Orders list",
            "Excel .xlsx — Seller Hub → Orders → download the orders list",
            undefined,
            undefined,
            undefined,
          ],
          [
            "Settlement reports",
            "Excel .xlsx — Seller Hub → Payments. Flipkart only regenerates 30 days at a time, so add every file covering the month. Overlaps are fine.",
            undefined,
            undefined,
            undefined,
          ],
          [
            "Ads report",
            "Comma-delimited .csv — Seller Hub → Advertising → campaign report",
            "Without it, ad spend counts as zero and profit looks better than it is.",
            undefined,
            undefined,
          ],
        ],
      ],
      [
        "Meesho",
        "Order and payment downloads from the Supplier Panel.",
        [
          ["Orders report", "Supplier Panel → Orders", undefined, undefined, undefined],
          ["Payments report", "Supplier Panel → Payments", undefined, undefined, undefined],
        ],
      ],
    ]);
  });

  const slots = (id) =>
    marketplaceById(id).files.map((s) => ({
      id: s.id,
      extensions: s.extensions,
      multiple: s.multiple,
      optional: s.optional,
      rows: s.preview ? "preview" : s.count ? "count" : null,
      range: s.source?.range ?? null,
    }));

  test.each([
    [
      "amazon",
      [
        {
          id: "orders",
          extensions: [".txt"],
          multiple: false,
          optional: false,
          rows: "preview",
          range: "orders",
        },
        {
          id: "transactions",
          extensions: [".csv"],
          multiple: false,
          optional: false,
          rows: "preview",
          range: "transactions",
        },
      ],
    ],
    [
      "flipkart",
      [
        {
          id: "orders",
          extensions: [".xlsx", ".xls"],
          multiple: false,
          optional: false,
          rows: "count",
          range: null,
        },
        {
          id: "settlements",
          extensions: [".xlsx", ".xls"],
          multiple: true,
          optional: false,
          rows: "count",
          range: null,
        },
        {
          id: "ads",
          extensions: [".csv"],
          multiple: false,
          optional: true,
          rows: null,
          range: null,
        },
      ],
    ],
    [
      "meesho",
      [
        {
          id: "orders",
          extensions: [".csv", ".xlsx"],
          multiple: false,
          optional: false,
          rows: null,
          range: null,
        },
        {
          id: "payments",
          extensions: [".csv", ".xlsx"],
          multiple: false,
          optional: false,
          rows: null,
          range: null,
        },
      ],
    ],
  ])("%s", (id, expected) => {
    expect(slots(id)).toEqual(expected);
  });

  test("the Amazon guidance names the seller portal's report pages", () => {
    const [orders, transactions] = marketplaceById("amazon").files;
    expect(new URL(orders.source.url).pathname).toBe("/order-reports-and-feeds/reports/allOrders");
    expect(new URL(transactions.source.url).pathname).toBe("/payments/reports-repository");
    expect(new URL(orders.source.url).protocol).toBe("https:");
  });

  test.each([
    ["amazon", 0, "preview_orders_file"],
    ["amazon", 1, "preview_transactions_file"],
    ["flipkart", 0, "count_flipkart_orders_rows"],
    ["flipkart", 1, "count_flipkart_settlement_rows"],
  ])("%s slot %d reads its rows through %s", async (id, index, command) => {
    const slot = marketplaceById(id).files[index];
    expect(await (slot.preview ?? slot.count)("/r/file")).toBe("answer");
    expect(invoke).toHaveBeenCalledWith(command, { path: "/r/file" });
  });
});

describe("parse", () => {
  test.each([
    [
      "amazon, first file of each slot",
      "amazon",
      { orders: ["/r/o1.txt", "/r/o2.txt"], transactions: ["/r/t.csv"] },
      [
        "parse_amazon_reports",
        { ordersReportPath: "/r/o1.txt", transactionsReportPath: "/r/t.csv" },
      ],
    ],
    [
      "flipkart without an ads report",
      "flipkart",
      { orders: ["/r/o.xlsx"], settlements: ["/r/s1.xlsx"], ads: [] },
      [
        "parse_flipkart_reports",
        {
          ordersReportPath: "/r/o.xlsx",
          settlementReportPaths: ["/r/s1.xlsx"],
          adsReportPath: null,
        },
      ],
    ],
    [
      "flipkart with three settlements in slot order",
      "flipkart",
      {
        orders: ["/r/o.xlsx"],
        settlements: ["/r/s3.xlsx", "/r/s1.xlsx", "/r/s2.xlsx"],
        ads: ["/r/a.csv"],
      },
      [
        "parse_flipkart_reports",
        {
          ordersReportPath: "/r/o.xlsx",
          settlementReportPaths: ["/r/s3.xlsx", "/r/s1.xlsx", "/r/s2.xlsx"],
          adsReportPath: "/r/a.csv",
        },
      ],
    ],
  ])("%s", async (_name, id, paths, expected) => {
    expect(await marketplaceById(id).parse(paths)).toBe("answer");
    expect(invoke.mock.calls).toEqual([expected]);
  });

  test("a failure of the command passes through unchanged", async () => {
    invoke.mockRejectedValue("The orders report has no rows.");
    await expect(
      marketplaceById("amazon").parse({ orders: ["/o.txt"], transactions: ["/t.csv"] }),
    ).rejects.toBe("The orders report has no rows.");
  });
});
