import { createRef } from "react";
import { describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Dashboard } from "./Dashboard.jsx";
import { cost, makeReport, skuRow } from "./testReport.js";
import { invoke } from "../data/host.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn(), isInApp: () => true }));

const bothCosted = [cost("A-1", 500), cost("B-2", 200)];

function renderDashboard(report = makeReport(), props = {}) {
  const all = {
    marketplace: "amazon",
    skuCosts: bothCosted,
    onEditSkuCosts: vi.fn(),
    onNewReport: vi.fn(),
    ...props,
  };
  const view = render(<Dashboard report={report} {...all} />);
  return { ...all, ...view };
}

const section = (title) =>
  screen.getByRole("heading", { level: 2, name: title }).closest("section");
const headline = () => document.querySelector("[data-headline]");
const plRows = () =>
  within(section("Profit and loss"))
    .getAllByRole("row")
    .map((row) => [...row.cells].map((cell) => cell.textContent));

describe("headline and profit and loss", () => {
  // 7000 settled − 1200 ads − 2000 other − (7 × 500 + 4 × 200 = 4300) cost of goods = −500.
  const lossReport = makeReport({
    adSpend: 1200,
    otherCharges: {
      lines: [{ key: "storage", label: "Storage fees", amount: 2000, ofWhich: false }],
      total: 2000,
    },
  });

  test("a net loss of ₹500 reads as a loss in red, in the headline and the last row", () => {
    renderDashboard(lossReport);
    expect(headline().dataset.headline).toBe("loss");
    expect(within(headline()).getByText("Net loss")).toBeTruthy();
    const amount = headline().querySelector("[data-amount]");
    expect(amount.textContent).toBe("₹500");
    expect(amount.className).toContain("text-red-600");
    expect(headline().textContent).toContain(
      "-5.0% margin on ₹10,000 of sales across 10 orders · ROI -12% · TACoS 12%",
    );
    expect(plRows()).toEqual([
      ["Amazon settled for this month's orders", "", "₹7,000"],
      ["less Advertising", "17.1%", "−₹1,200"],
      ["less Other account charges", "28.6%", "−₹2,000"],
      ["less Cost of goods", "61.4%", "−₹4,300"],
      ["Net loss", "-7.1%", "₹500"],
    ]);
    const last = within(section("Profit and loss")).getAllByRole("row").at(-1);
    expect(last.cells[2].className).toContain("text-red-600");
    expect(screen.getByRole("button", { name: "About other account charges" })).toBeTruthy();
  });

  test.each([0, -250])("a settlement of %d leaves out the percentage column", (settled) => {
    renderDashboard(makeReport({ netSettlementTotal: settled }));
    expect(plRows().every((cells) => cells.length === 2)).toBe(true);
  });

  test("no ad spend: no Advertising row, no TACoS, no ad insight; no other charges row", () => {
    renderDashboard(makeReport());
    const labels = plRows().map((cells) => cells[0]);
    expect(labels).toEqual([
      "Amazon settled for this month's orders",
      "less Cost of goods",
      "Net profit",
    ]);
    expect(headline().textContent).not.toContain("TACoS");
    expect(screen.queryByText(/Advertising is/)).toBeNull();
  });

  test.each([
    ["one SKU without a cost", false, [cost("A-1", 500)]],
    ["every SKU costed", true, bothCosted],
  ])("%s: ROI shown %s", (_name, shown, skuCosts) => {
    renderDashboard(makeReport(), { skuCosts });
    expect(headline().textContent.includes("ROI")).toBe(shown);
    expect(screen.queryByRole("button", { name: "About ROI" }) !== null).toBe(shown);
  });

  test("every SKU costed but nothing kept hides the ROI", () => {
    const report = makeReport({
      skuBreakdown: [skuRow("A-1", { unitsSold: 2, netProductSales: 100, unitsKept: 0 })],
    });
    renderDashboard(report, { skuCosts: [cost("A-1", 50)] });
    expect(headline().textContent).not.toContain("ROI");
  });
});

describe("header and export", () => {
  test("read-only keeps only Export CSV", () => {
    renderDashboard(makeReport(), { readOnly: true });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("August 2026");
    expect(screen.getByText("Amazon · payments to 20 Sept 2026")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Export CSV" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Edit SKU costs" })).toBeNull();
    expect(screen.queryByRole("button", { name: "New report" })).toBeNull();
  });

  test("the two actions call their owners", () => {
    const view = renderDashboard();
    fireEvent.click(screen.getByRole("button", { name: "Edit SKU costs" }));
    fireEvent.click(screen.getByRole("button", { name: "New report" }));
    expect(view.onEditSkuCosts).toHaveBeenCalledTimes(1);
    expect(view.onNewReport).toHaveBeenCalledTimes(1);
  });

  test("export: saved path, cancel, failure", async () => {
    renderDashboard();
    let finishDialog;
    invoke.mockImplementation((command) => {
      if (command === "plugin:dialog|save")
        return new Promise((resolve) => (finishDialog = resolve));
      return Promise.resolve(null);
    });
    fireEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(screen.getByRole("button", { name: "Exporting…" }).disabled).toBe(true);
    await act(async () => finishDialog("/home/s/zentally-amazon-2026-08.csv"));
    expect(invoke).toHaveBeenCalledWith(
      "write_text_file",
      expect.objectContaining({ path: "/home/s/zentally-amazon-2026-08.csv" }),
    );
    const ok = screen.getByText("Saved to /home/s/zentally-amazon-2026-08.csv");
    expect(ok.className).toContain("text-green-700");

    invoke.mockImplementation(() => Promise.resolve(null));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Export CSV" })));
    expect(document.querySelector("[data-export]")).toBeNull();

    invoke.mockImplementation((command) =>
      command === "plugin:dialog|save"
        ? Promise.resolve("/ro/x.csv")
        : Promise.reject("Could not write /ro/x.csv: Permission denied"),
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Export CSV" })));
    const failed = screen.getByText("Export failed: Could not write /ro/x.csv: Permission denied");
    expect(failed.className).toContain("text-red-600");
    expect(screen.getByRole("button", { name: "Export CSV" }).disabled).toBe(false);
  });

  // The native dialog takes the keyboard while it is open and the button is disabled meanwhile;
  // whatever the outcome, the keyboard comes back to the button.
  test.each([
    ["saved", "/home/s/a.csv", null, "Saved to /home/s/a.csv"],
    ["cancelled", null, null, null],
    [
      "failed",
      "/ro/x.csv",
      "Could not write /ro/x.csv: Permission denied",
      "Export failed: Could not write /ro/x.csv: Permission denied",
    ],
  ])("an export %s gives the focus back to Export CSV", async (_, path, refusal, message) => {
    renderDashboard();
    invoke.mockImplementation(async (command) => {
      if (command === "plugin:dialog|save") {
        document.activeElement.blur();
        return path;
      }
      if (refusal) throw refusal;
      return null;
    });
    const button = screen.getByRole("button", { name: "Export CSV" });
    button.focus();
    await act(async () => fireEvent.click(button));
    expect(document.querySelector("[data-export]")?.textContent ?? null).toBe(message);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Export CSV" }));
  });

  test("the heading takes focus through the owner's ref, but is not a Tab stop", () => {
    const headingRef = createRef();
    renderDashboard(makeReport(), { headingRef });
    const heading = screen.getByRole("heading", { level: 1 });
    expect(headingRef.current).toBe(heading);
    expect(heading.getAttribute("tabindex")).toBe("-1");
    act(() => headingRef.current.focus());
    expect(document.activeElement).toBe(heading);
  });

  test("the earlier-version warning comes after the header, before the format notice and the headline", () => {
    const report = makeReport({
      staleModel: true,
      formatCheck: {
        missingColumns: [],
        unknownColumns: [{ report: "orders report", column: "gift-wrap" }],
        unrecognisedCharges: [],
        unrecognisedTotal: 0,
        clean: false,
      },
    });
    const { container } = renderDashboard(report);
    const order = [
      ...container.querySelectorAll("header, [data-notice], [role=alert], [data-headline]"),
    ].map((el) => el.dataset.notice ?? el.dataset.kind ?? el.dataset.headline ?? el.tagName);
    expect(order).toEqual(["HEADER", "stale-model", "warn", "profit"]);
    expect(
      screen.getByText("These figures were calculated by an earlier version, and they are wrong."),
    ).toBeTruthy();
  });
});

describe("orders, money to chase and SKUs", () => {
  const unsettled = Array.from({ length: 9 }, (_, i) => ({
    orderId: `403-000000${i}`,
    sku: "A-1",
    purchaseDate: "2026-08-0" + (i + 1),
    status: "Shipped",
    itemPrice: 1000 - i,
    priceIsEstimated: i === 0,
  }));

  test("nine unsettled orders: the tile counts nine, the table lists eight", () => {
    const report = makeReport();
    report.leakage = { ...report.leakage, unsettledOrders: unsettled, totalRecoverable: 8964 };
    renderDashboard(report);
    const chase = section("Money to chase");
    expect(within(chase).getByText("9 orders")).toBeTruthy();
    const rows = chase.querySelectorAll("[data-table=unsettled] tr");
    expect(rows).toHaveLength(8);
    expect([...rows[0].cells].map((c) => c.textContent)).toEqual([
      "403-0000000",
      "A-1",
      "2026-08-01",
      "₹1,000 est.",
    ]);
    expect(rows[7].cells[0].textContent).toBe("403-0000007");
  });

  test("nothing to chase leaves the section out", () => {
    renderDashboard();
    expect(screen.queryByRole("heading", { name: "Money to chase" })).toBeNull();
  });

  test("SKU rows by profit, with dashes, the uncosted mark and its footnote", () => {
    const report = makeReport({
      skuBreakdown: [
        skuRow("A-1", {
          productName: "Steel bottle",
          unitsSold: 8,
          netProductSales: 8000,
          attributedFees: 1600,
          unitsKept: 7,
          returnRate: 25,
        }),
        skuRow("B-2", { unitsSold: 4, netProductSales: 2000, attributedFees: 400, unitsKept: 0 }),
        skuRow("C-3", { unitsSold: 1, netProductSales: 0, attributedFees: 50, unitsKept: 1 }),
      ],
    });
    renderDashboard(report, { skuCosts: [cost("A-1", 500), cost("C-3", 10)] });
    const rows = [...document.querySelectorAll("[data-table=sku] tbody tr")].map((row) =>
      [...row.cells].map((c) => c.textContent),
    );
    expect(rows).toEqual([
      ["A-1Steel bottle", "8", "₹8,000", "20%", "25%", "₹414", "36%", "₹2,900"],
      ["B-2", "4", "₹2,000", "20%", "0%", "—", "80%", "₹1,600*"],
      ["C-3", "1", "₹0", "0%", "0%", "−₹60", "—", "−₹60"],
    ]);
    expect(screen.getByText("* No cost price saved.")).toBeTruthy();
    const returns = document.querySelector("[data-table=sku] tbody tr").cells[4];
    expect(returns.className).toContain("text-red-600");
  });

  test("each of the SKU table's information tips names its column", () => {
    renderDashboard();
    const table = document.querySelector("[data-table=sku]");
    expect(
      within(table)
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label")),
    ).toEqual([
      "More information about fees",
      "More information about returns",
      "More information about profit / unit",
    ]);
  });

  test("a cost row holding text is an uncosted SKU, and no figure reads NaN", () => {
    const report = makeReport({ adSpend: 500 });
    const damaged = { ...cost("A-1", 100), cost_price: "abc", gst_percent: null };
    renderDashboard(report, { skuCosts: [damaged, cost("B-2", 200)] });
    const rows = [...document.querySelectorAll("[data-table=sku] tbody tr")].map((row) =>
      [...row.cells].map((c) => c.textContent),
    );
    expect(rows).toEqual([
      ["A-1Steel bottle", "8", "₹8,000", "20%", "0%", "₹914", "80%", "₹6,400*"],
      ["B-2Lid", "4", "₹2,000", "20%", "0%", "₹200", "40%", "₹800"],
    ]);
    expect(screen.getByText("* No cost price saved.")).toBeTruthy();
    // 7000 − 500 ads − 4 × 200.
    expect(headline().textContent).toContain("₹5,700");
    expect(document.body.textContent).not.toMatch(/NaN|Infinity|undefined/);
  });

  test("order tiles show shares", () => {
    renderDashboard();
    const tiles = within(section("Orders"))
      .getAllByText(/%$/)
      .map((el) => el.textContent);
    expect(tiles).toEqual(["70%", "10%", "10%", "0%", "10%"]);
  });
});

describe("full breakdown", () => {
  test("opens on its button with the five groups and the multi-SKU orders", () => {
    const report = makeReport({
      coverage: { ...makeReport().coverage, trailingDays: null, ordersBeforePaymentsStart: 2 },
      multiSkuOrders: [
        {
          orderId: "171-1",
          status: "Shipped",
          settlement: -12.5,
          lines: [
            { sku: "A-1", productName: "Steel bottle", asin: "B0X", units: 1 },
            { sku: "B-2", productName: "", asin: "", units: 3 },
          ],
        },
      ],
    });
    renderDashboard(report);
    expect(screen.queryByText("Report period")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show full breakdown" }));
    const group = (title) =>
      [
        ...screen.getByRole("heading", { name: title }).parentElement.querySelectorAll("dl > div"),
      ].map((row) => [row.children[0].textContent, row.children[1].textContent]);
    expect(group("Report period")).toEqual([
      ["Orders", "1 Aug → 30 Aug 2026"],
      ["Payments", "2 Aug → 20 Sept 2026"],
      ["Payments run past last order by", "— days"],
      ["Orders before payments begin", "2 of 10"],
    ]);
    expect(group("Fees")).toEqual([
      ["Selling fees (referral + closing)", "₹1,500.00"],
      ["FBA fees", "₹500.00"],
      ["of which weight handling", "₹300.00"],
      ["Total Amazon fees", "₹2,000.00"],
    ]);
    expect(group("Tax summary")).toEqual([
      ["TCS (collected at source)", "₹84.75"],
      ["TDS (Section 194-O)", "₹84.75"],
      ["TCS + TDS withheld", "₹169.50"],
      ["GST collected on sales (informational)", "₹1,525.42"],
    ]);
    expect(group("Settlement reconciliation")).toEqual([
      ["Net settled this period", "₹7,000.00"],
      ["Transferred to bank", "₹6,500.00"],
      ["Difference (not yet released)", "₹500.00"],
      ["Refunds issued", "₹999.00"],
    ]);
    expect(screen.getByText("One order contained more than one SKU.")).toBeTruthy();
    const order = screen.getByText("171-1").closest("tr");
    expect([...order.cells].map((c) => c.textContent)).toEqual([
      "171-1Shipped",
      "A-1 1 unitB0XSteel bottleB-2 3 units",
      "−₹13",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Hide full breakdown" }));
    expect(screen.queryByText("Report period")).toBeNull();
  });

  test("an amount missing from a stored report shows as ₹0.00, and a screen amount as the CSV rounds it", () => {
    const report = makeReport({
      transfersToBank: null,
      taxes: { ...makeReport().taxes, tcs: null, gstOnSales: 2.675 },
      refunds: { ...makeReport().refunds, refundGrossAmount: null },
    });
    renderDashboard(report);
    fireEvent.click(screen.getByRole("button", { name: "Show full breakdown" }));
    const amount = (label) => screen.getByText(label).nextElementSibling.textContent;
    expect(amount("Transferred to bank")).toBe("₹0.00");
    expect(amount("Refunds issued")).toBe("₹0.00");
    expect(amount("TCS (collected at source)")).toBe("₹0.00");
    expect(amount("GST collected on sales (informational)")).toBe("₹2.68");
  });

  test("fee total carries the marketplace label", () => {
    renderDashboard(makeReport({ marketplace: "flipkart" }), { marketplace: "flipkart" });
    fireEvent.click(screen.getByRole("button", { name: "Show full breakdown" }));
    expect(screen.getByText("Total Flipkart fees")).toBeTruthy();
  });
});
