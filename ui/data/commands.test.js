import { beforeEach, expect, test, vi } from "vitest";
import { invoke } from "./host.js";
import {
  countFlipkartOrdersRows,
  countFlipkartSettlementRows,
  parseAmazonReports,
  parseFlipkartReports,
  parseSampleReports,
  previewOrdersFile,
  previewTransactionsFile,
  writeSampleFilesTo,
} from "./commands.js";

vi.mock("./host.js", () => ({ invoke: vi.fn() }));

beforeEach(() => {
  invoke.mockReset();
  invoke.mockResolvedValue("answer");
});

test.each([
  [
    () => parseAmazonReports("/r/o.txt", "/r/t.csv"),
    "parse_amazon_reports",
    { ordersReportPath: "/r/o.txt", transactionsReportPath: "/r/t.csv" },
  ],
  [() => parseSampleReports(), "parse_sample_reports", {}],
  [() => writeSampleFilesTo("/home/s"), "write_sample_files_to", { dir: "/home/s" }],
  [() => previewOrdersFile("/r/o.txt"), "preview_orders_file", { path: "/r/o.txt" }],
  [() => previewTransactionsFile("/r/t.csv"), "preview_transactions_file", { path: "/r/t.csv" }],
  [
    () => parseFlipkartReports("/r/o.xlsx", ["/r/s1.xlsx", "/r/s2.xlsx"], "/r/ads.csv"),
    "parse_flipkart_reports",
    {
      ordersReportPath: "/r/o.xlsx",
      settlementReportPaths: ["/r/s1.xlsx", "/r/s2.xlsx"],
      adsReportPath: "/r/ads.csv",
    },
  ],
  [
    () => parseFlipkartReports("/r/o.xlsx", ["/r/s1.xlsx"]),
    "parse_flipkart_reports",
    { ordersReportPath: "/r/o.xlsx", settlementReportPaths: ["/r/s1.xlsx"], adsReportPath: null },
  ],
  [() => countFlipkartOrdersRows("/r/o.xlsx"), "count_flipkart_orders_rows", { path: "/r/o.xlsx" }],
  [
    () => countFlipkartSettlementRows("/r/s.xlsx"),
    "count_flipkart_settlement_rows",
    { path: "/r/s.xlsx" },
  ],
])("wrapper %# sends %s", async (call, command, args) => {
  expect(await call()).toBe("answer");
  expect(invoke).toHaveBeenCalledTimes(1);
  expect(invoke).toHaveBeenCalledWith(command, args);
});

test("a refusal passes through unchanged", async () => {
  invoke.mockRejectedValue("Orders report not found — choose the file again.");
  await expect(previewOrdersFile("/gone.txt")).rejects.toBe(
    "Orders report not found — choose the file again.",
  );
});
