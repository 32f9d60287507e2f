import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { SkuCostManager } from "./SkuCostManager.jsx";
import { CostEntryDialog } from "./CostEntryDialog.jsx";
import { saveSkuCost } from "../data/database.js";
import { invoke } from "../data/host.js";

vi.mock("../data/database.js", () => ({ saveSkuCost: vi.fn() }));
vi.mock("../data/host.js", () => ({ invoke: vi.fn(), isInApp: () => true }));

const ROWS = [
  {
    sku: "KT-STEEL-1L",
    productName: "Steel Bottle 1 L",
    asin: "B0STEEL01",
    unitsSold: 12,
    netProductSales: 6000,
    attributedFees: 1200,
    unitsKept: 10,
  },
  {
    sku: "HM-DOORMAT",
    productName: "",
    asin: "",
    unitsSold: 4,
    netProductSales: 1000,
    attributedFees: 300,
    unitsKept: 4,
  },
];
const REPORT = { marketplace: "amazon", skuBreakdown: ROWS };
const cost = (sku, cost_price, gst_percent = 0, packing_cost = 0, other_cost = 0) => ({
  sku,
  cost_price,
  gst_percent,
  packing_cost,
  other_cost,
  updated_at: "2026-09-01 10:00:00",
});
const headers = () => [...document.querySelectorAll("th")].map((c) => c.textContent);
const field = (name, sku) => screen.getByLabelText(`${name} of ${sku}`);
const type = (input, value) => fireEvent.change(input, { target: { value } });
const cells = (sku) =>
  [...screen.getByText(sku, { selector: "span" }).closest("tr").cells].map((c) => c.textContent);

beforeEach(() => {
  saveSkuCost.mockReset();
  saveSkuCost.mockResolvedValue(undefined);
  invoke.mockReset();
});

describe("SkuCostManager", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function manager(props = {}) {
    const onChanged = vi.fn().mockResolvedValue(undefined);
    const view = render(
      <SkuCostManager
        workspaceId={3}
        report={REPORT}
        marketplace="amazon"
        skuCosts={[]}
        onChanged={onChanged}
        {...props}
      />,
    );
    return { onChanged, view };
  }
  const pass = (ms) => act(async () => vi.advanceTimersByTimeAsync(ms));

  test("with a report: its SKUs only, the missing count and the figures of saved costs", async () => {
    manager({ skuCosts: [cost("HM-DOORMAT", 112), cost("ZZ-ONLY-SAVED", 5)] });
    expect(document.querySelector("h1").textContent).toBe("SKU cost manager");
    expect(
      screen.getByText("Cost prices save as you type and feed straight into net profit."),
    ).not.toBeNull();
    expect(screen.getByText("Amazon")).not.toBeNull();
    expect(screen.getByText("1 of 2 still need a cost price")).not.toBeNull();
    expect(headers()).toEqual([
      "SKU",
      "Units",
      "Net sales",
      "Cost price",
      "GST %",
      "Packing",
      "Others",
      "Total CP",
      "Net profit",
    ]);
    expect(screen.queryByText("ZZ-ONLY-SAVED")).toBeNull();
    expect(cells("KT-STEEL-1L")[0]).toBe("KT-STEEL-1LSteel Bottle 1 L");
    expect(cells("KT-STEEL-1L").slice(1, 3)).toEqual(["12", "₹6,000"]);
    expect(cells("KT-STEEL-1L").slice(7)).toEqual(["—", "—"]);
    expect(cells("HM-DOORMAT").slice(7)).toEqual(["₹112", "₹252"]);
    expect(screen.getByText(/^Net profit uses the fees Amazon actually charged/)).not.toBeNull();
  });

  test("Total CP and net profit follow the typing before anything is saved", () => {
    manager();
    type(field("Cost price", "KT-STEEL-1L"), "500");
    type(field("GST %", "KT-STEEL-1L"), "18");
    expect(cells("KT-STEEL-1L").slice(7)).toEqual(["₹590", "−₹1,100"]);
    type(field("Cost price", "KT-STEEL-1L"), "1,200");
    expect(cells("KT-STEEL-1L").slice(7)).toEqual(["₹1,416", "−₹9,360"]);
    expect(saveSkuCost).not.toHaveBeenCalled();
  });

  test("the listing button opens the product page; rows without a code have none", async () => {
    manager();
    const buttons = screen.getAllByRole("button", { name: /^Open the listing of / });
    expect(buttons).toHaveLength(1);
    await act(async () => fireEvent.click(buttons[0]));
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", {
      url: "https://www.amazon.in/dp/B0STEEL01",
    });
  });

  test("without a report: the saved SKUs only, six columns, no listing links", () => {
    manager({ report: null, marketplace: null, skuCosts: [cost("HM-DOORMAT", 112, 12, 7, 5)] });
    expect(
      screen.getByText(
        "Upload a report to see units and profit per SKU. You can enter cost prices ahead of time.",
      ),
    ).not.toBeNull();
    expect(headers()).toHaveLength(6);
    expect(cells("HM-DOORMAT").slice(5)).toEqual(["₹137"]);
    expect(screen.queryByRole("button", { name: /^Open the listing of / })).toBeNull();
    expect(screen.queryByText(/still need a cost price/)).toBeNull();
    expect(screen.queryByText(/^Net profit uses/)).toBeNull();
  });

  test.each([
    [{ report: null, marketplace: null }, "", "No SKUs yet.", 6],
    [{}, "nothing like it", "No SKUs match your search.", 9],
  ])("an empty table (%j, search %j) reads %j", (props, search, text, span) => {
    manager(props);
    type(screen.getByPlaceholderText("Search SKU or product name…"), search);
    expect(screen.getByText(text).getAttribute("colspan")).toBe(String(span));
  });

  test("typing saves once, half a second after the last change", async () => {
    const { onChanged } = manager();
    type(field("Cost price", "KT-STEEL-1L"), "12");
    await pass(300);
    type(field("Cost price", "KT-STEEL-1L"), "125");
    await pass(499);
    expect(saveSkuCost).not.toHaveBeenCalled();
    await pass(1);
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "KT-STEEL-1L", { cost_price: 125, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  test("leaving the field saves at once and cancels the timer", async () => {
    manager();
    type(field("Packing", "HM-DOORMAT"), "7");
    await act(async () => fireEvent.blur(field("Packing", "HM-DOORMAT")));
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "HM-DOORMAT", { cost_price: 0, gst_percent: 0, packing_cost: 7, other_cost: 0 }],
    ]);
    await pass(1000);
    expect(saveSkuCost).toHaveBeenCalledTimes(1);
  });

  test("the saving mark shows while the save runs", async () => {
    let finish;
    saveSkuCost.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    manager();
    type(field("Cost price", "KT-STEEL-1L"), "10");
    await act(async () => fireEvent.blur(field("Cost price", "KT-STEEL-1L")));
    expect(cells("KT-STEEL-1L")[0]).toBe("KT-STEEL-1Lsaving…Steel Bottle 1 L");
    await act(async () => finish());
    expect(cells("KT-STEEL-1L")[0]).toBe("KT-STEEL-1LSteel Bottle 1 L");
  });

  test.each([
    ["cleared", ["", "", "", ""]],
    ["typed again", ["112", "", "", ""]],
    ["typed again in another form", ["112.0", "0", "", ""]],
  ])("a saved cost %s saves nothing", async (_, values) => {
    manager({ skuCosts: [cost("HM-DOORMAT", 112)] });
    ["Cost price", "GST %", "Packing", "Others"].forEach((name, i) =>
      type(field(name, "HM-DOORMAT"), values[i]),
    );
    await pass(600);
    await act(async () => fireEvent.blur(field("Cost price", "HM-DOORMAT")));
    expect(saveSkuCost).not.toHaveBeenCalled();
  });

  test("a saved cost opens with zero extras empty, also at cost price 0", () => {
    manager({ skuCosts: [cost("HM-DOORMAT", 0), cost("KT-STEEL-1L", 145, 18, 12, 5)] });
    expect(
      ["Cost price", "GST %", "Packing", "Others"].map((n) => field(n, "HM-DOORMAT").value),
    ).toEqual(["0", "", "", ""]);
    expect(
      ["Cost price", "GST %", "Packing", "Others"].map((n) => field(n, "KT-STEEL-1L").value),
    ).toEqual(["145", "18", "12", "5"]);
    expect(field("Cost price", "HM-DOORMAT").placeholder).toBe("0.00");
    expect(field("GST %", "HM-DOORMAT").placeholder).toBe("0");
    expect(field("GST %", "HM-DOORMAT").getAttribute("inputmode")).toBe("decimal");
  });

  test("a failed save keeps the draft and says it was not saved", async () => {
    saveSkuCost.mockRejectedValueOnce(new Error("Could not open the local database: gone"));
    const { onChanged } = manager();
    type(field("Cost price", "KT-STEEL-1L"), "99");
    await pass(500);
    expect(screen.getByRole("alert").textContent).toBe(
      "Failed to save cost prices: Error: Could not open the local database: gone",
    );
    expect(cells("KT-STEEL-1L")[0]).toBe("KT-STEEL-1Lnot savedSteel Bottle 1 L");
    expect(field("Cost price", "KT-STEEL-1L").value).toBe("99");
    expect(onChanged).not.toHaveBeenCalled();
    await act(async () => fireEvent.blur(field("Cost price", "KT-STEEL-1L")));
    expect(saveSkuCost).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  // HM-DOORMAT: 1000 of net sales, 300 of fees, 4 units kept.
  test.each([
    ["1,200", "₹1,200", "−₹4,100", 1200],
    ["1,23,456.50", "₹1,23,457", "−₹4,93,126", 123456.5],
    ["123,456.50", "₹1,23,457", "−₹4,93,126", 123456.5],
    ["₹1,200", "₹1,200", "−₹4,100", 1200],
    ["-50", "−₹50", "₹900", -50],
    ["", "—", "—", null],
    ["abc", "—", "—", null],
    ["12.5.3", "—", "—", null],
  ])(
    "a cost price typed as %j: Total CP %s, net profit %s, saves %j",
    async (text, total, profit, price) => {
      manager();
      const input = field("Cost price", "HM-DOORMAT");
      type(input, "5");
      type(input, text);
      await act(async () => fireEvent.blur(input));
      await pass(600);
      expect(cells("HM-DOORMAT").slice(7)).toEqual([total, profit]);
      const marked = price === null && text !== "";
      expect(input.getAttribute("aria-invalid")).toBe(marked ? "true" : null);
      expect(screen.queryByText("Not a number") !== null).toBe(marked);
      expect(saveSkuCost.mock.calls).toEqual(
        price === null
          ? []
          : [
              [
                3,
                "HM-DOORMAT",
                { cost_price: price, gst_percent: 0, packing_cost: 0, other_cost: 0 },
              ],
            ],
      );
    },
  );

  test("a field that is not a number holds the SKU back until it is mended", async () => {
    manager({ skuCosts: [cost("HM-DOORMAT", 112)] });
    type(field("GST %", "HM-DOORMAT"), "18%");
    await pass(600);
    await act(async () => fireEvent.blur(field("GST %", "HM-DOORMAT")));
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(screen.getByText("Not a number").id).toBe(
      field("GST %", "HM-DOORMAT").getAttribute("aria-describedby"),
    );
    type(field("GST %", "HM-DOORMAT"), "18");
    await pass(500);
    expect(screen.queryByText("Not a number")).toBeNull();
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "HM-DOORMAT", { cost_price: 112, gst_percent: 18, packing_cost: 0, other_cost: 0 }],
    ]);
  });

  test("a saved row holding text is marked, gives no figures and still needs a cost", async () => {
    manager({
      skuCosts: [{ ...cost("HM-DOORMAT", 112, 18), cost_price: "abc" }, cost("KT-STEEL-1L", 100)],
    });
    expect(cells("HM-DOORMAT")).toEqual([
      "HM-DOORMAT",
      "4",
      "₹1,000",
      "Not a number",
      "",
      "",
      "",
      "—",
      "—",
    ]);
    expect(field("Cost price", "HM-DOORMAT").value).toBe("abc");
    expect(field("GST %", "HM-DOORMAT").value).toBe("18");
    expect(screen.getByText("1 of 2 still need a cost price")).not.toBeNull();
    await act(async () => fireEvent.blur(field("Cost price", "HM-DOORMAT")));
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(document.body.textContent).not.toMatch(/NaN|Infinity/);

    type(field("Cost price", "HM-DOORMAT"), "112");
    await pass(500);
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "HM-DOORMAT", { cost_price: 112, gst_percent: 18, packing_cost: 0, other_cost: 0 }],
    ]);
  });

  test("the failure marks go once the draft is the saved cost again", async () => {
    saveSkuCost.mockRejectedValueOnce(new Error("database is locked"));
    manager({ skuCosts: [cost("HM-DOORMAT", 112)] });
    type(field("Cost price", "HM-DOORMAT"), "120");
    await pass(500);
    expect(cells("HM-DOORMAT")[0]).toBe("HM-DOORMATnot saved");
    expect(screen.getByRole("alert")).not.toBeNull();
    // typed back, written in another form: nothing left to save, nothing left to report
    type(field("Cost price", "HM-DOORMAT"), "₹112.00");
    expect(cells("HM-DOORMAT")[0]).toBe("HM-DOORMAT");
    expect(screen.queryByRole("alert")).toBeNull();
    await pass(600);
    expect(saveSkuCost).toHaveBeenCalledTimes(1);
  });

  test("the box shows the newest failure that still stands", async () => {
    for (const message of ["first", "second", "third"]) {
      saveSkuCost.mockRejectedValueOnce(new Error(message));
    }
    manager();
    const attempt = async (name, sku, value) => {
      type(field(name, sku), value);
      await act(async () => fireEvent.blur(field(name, sku)));
    };
    const box = () => screen.queryByRole("alert")?.textContent ?? null;
    await attempt("Cost price", "KT-STEEL-1L", "1");
    await attempt("Cost price", "HM-DOORMAT", "2");
    expect(box()).toBe("Failed to save cost prices: Error: second");
    await attempt("Cost price", "KT-STEEL-1L", "3");
    expect(box()).toBe("Failed to save cost prices: Error: third");
    // KT-STEEL-1L cleared: its failure goes, HM-DOORMAT's still stands
    await attempt("Cost price", "KT-STEEL-1L", "");
    expect(box()).toBe("Failed to save cost prices: Error: second");
    await attempt("Packing", "HM-DOORMAT", "4");
    expect(box()).toBe(null);
    expect(cells("HM-DOORMAT")[0]).toBe("HM-DOORMAT");
  });

  test("an earlier save that fails after a later one succeeded leaves no mark", async () => {
    let fail;
    saveSkuCost.mockReturnValueOnce(new Promise((_, reject) => (fail = reject)));
    const { onChanged } = manager();
    type(field("Cost price", "HM-DOORMAT"), "10");
    await act(async () => fireEvent.blur(field("Cost price", "HM-DOORMAT")));
    type(field("Cost price", "HM-DOORMAT"), "11");
    await act(async () => fireEvent.blur(field("Cost price", "HM-DOORMAT")));
    expect(onChanged).toHaveBeenCalledTimes(1);
    await act(async () => fail(new Error("database is locked")));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(cells("HM-DOORMAT")[0]).toBe("HM-DOORMAT");
  });

  test("leaving the view cancels pending saves", async () => {
    const { view } = manager();
    type(field("Cost price", "KT-STEEL-1L"), "99");
    view.unmount();
    await pass(1000);
    expect(saveSkuCost).not.toHaveBeenCalled();
  });
});

describe("CostEntryDialog", () => {
  function dialog(props = {}) {
    const onDone = vi.fn();
    render(
      <CostEntryDialog
        workspaceId={3}
        skuBreakdown={ROWS}
        existingCosts={[cost("KT-STEEL-1L", 145, 18, 12, 5)]}
        marketplace="amazon"
        onDone={onDone}
        {...props}
      />,
    );
    return onDone;
  }
  const click = (name) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
  const MISSING =
    "1 still missing a cost price \u2014 those count as \u20b90 COGS, so profit will read higher than it is.";

  test("rows prefilled from the saved costs, the count and the missing note", () => {
    dialog();
    expect(screen.getByRole("dialog").getAttribute("aria-modal")).toBe("true");
    expect(
      screen.getByText(
        "2 SKUs in this report. Open a listing to check which product a code is before you price it. The total is what net profit is charged at, per unit.",
      ),
    ).not.toBeNull();
    expect(headers()).toEqual(["SKU", "Cost price", "GST %", "Packing", "Others", "Total CP"]);
    expect(cells("KT-STEEL-1L")).toEqual(["KT-STEEL-1LSteel Bottle 1 L", "", "", "", "", "₹188"]);
    expect(cells("HM-DOORMAT")).toEqual(["HM-DOORMAT4 units sold", "", "", "", "", "—"]);
    expect(screen.getByText(MISSING)).not.toBeNull();
    type(field("GST %", "HM-DOORMAT"), "18");
    expect(screen.queryByText(MISSING)).toBeNull();
    expect(cells("HM-DOORMAT")[5]).toBe("₹0");
  });

  test("a field that is not a number is neither costed nor saved; a grouped amount is", async () => {
    const onDone = dialog();
    type(field("Cost price", "HM-DOORMAT"), "1.2.0");
    expect(cells("HM-DOORMAT")).toEqual([
      "HM-DOORMAT4 units sold",
      "Not a number",
      "",
      "",
      "",
      "—",
    ]);
    expect(screen.getByText(MISSING)).not.toBeNull();
    await click("Save & view dashboard");
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();
    expect(screen.getByRole("alert").textContent).toBe(
      "1 SKU has a value that is not a number: HM-DOORMAT. Fix or clear it to save.",
    );
    cleanup();

    dialog();
    type(field("Cost price", "HM-DOORMAT"), "1,200");
    expect(screen.queryByText(MISSING)).toBeNull();
    await click("Save & view dashboard");
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "HM-DOORMAT", { cost_price: 1200, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
  });

  test("values that are not numbers keep the dialog open, saving nothing, until each is mended or cleared", async () => {
    const onDone = dialog({
      existingCosts: [{ ...cost("KT-STEEL-1L", 145, 18), cost_price: "abc" }],
    });
    expect(cells("KT-STEEL-1L")).toEqual([
      "KT-STEEL-1LSteel Bottle 1 L",
      "Not a number",
      "",
      "",
      "",
      "—",
    ]);
    expect(field("Cost price", "KT-STEEL-1L").value).toBe("abc");
    type(field("Cost price", "HM-DOORMAT"), "100");
    type(field("GST %", "HM-DOORMAT"), "abc");
    await click("Save & view dashboard");
    const message = () => screen.queryByRole("alert")?.textContent ?? null;
    expect(message()).toBe(
      "2 SKUs have a value that is not a number: KT-STEEL-1L, HM-DOORMAT. Fix or clear them to save.",
    );
    expect(screen.getByRole("dialog")).not.toBeNull();

    type(field("Cost price", "KT-STEEL-1L"), "150");
    expect(message()).toBe(
      "1 SKU has a value that is not a number: HM-DOORMAT. Fix or clear it to save.",
    );
    await click("Save & view dashboard");
    type(field("GST %", "HM-DOORMAT"), "");
    expect(message()).toBeNull();
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();

    await click("Save & view dashboard");
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "KT-STEEL-1L", { cost_price: 150, gst_percent: 18, packing_cost: 0, other_cost: 0 }],
      [3, "HM-DOORMAT", { cost_price: 100, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  test("Skip for now still ends at once past a value that is not a number", async () => {
    const onDone = dialog();
    type(field("GST %", "HM-DOORMAT"), "abc");
    await click("Save & view dashboard");
    await click("Skip for now");
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(onDone.mock.calls).toEqual([[]]);
  });

  test("a product name cut short shows whole on hover; the units line in its place does not", () => {
    dialog();
    expect(screen.getByText("Steel Bottle 1 L").title).toBe("Steel Bottle 1 L");
    expect(screen.getByText("4 units sold").hasAttribute("title")).toBe(false);
  });

  test("a single SKU still reads in the plural", () => {
    dialog({ skuBreakdown: [ROWS[1]] });
    expect(screen.getByText(/^1 SKUs in this report\./)).not.toBeNull();
  });

  test("Skip for now saves nothing, also what was typed", async () => {
    const onDone = dialog();
    type(field("Cost price", "HM-DOORMAT"), "112");
    await click("Skip for now");
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(onDone.mock.calls).toEqual([[]]);
  });

  test("saving writes only changed drafts, in order, then finishes", async () => {
    const unchanged = dialog();
    await click("Save & view dashboard");
    expect(saveSkuCost).not.toHaveBeenCalled();
    expect(unchanged).toHaveBeenCalledTimes(1);
    cleanup();

    const onDone = dialog();
    type(field("Cost price", "HM-DOORMAT"), "112");
    type(field("Others", "KT-STEEL-1L"), "6");
    await click("Save & view dashboard");
    expect(saveSkuCost.mock.calls).toEqual([
      [3, "KT-STEEL-1L", { cost_price: 145, gst_percent: 18, packing_cost: 12, other_cost: 6 }],
      [3, "HM-DOORMAT", { cost_price: 112, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  test("a failed save stops there, says why, and leaves both buttons usable", async () => {
    saveSkuCost.mockRejectedValueOnce(new Error("database is locked"));
    const onDone = dialog({ existingCosts: [] });
    type(field("Cost price", "KT-STEEL-1L"), "145");
    type(field("Cost price", "HM-DOORMAT"), "112");
    await click("Save & view dashboard");
    expect(saveSkuCost).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("alert").textContent).toBe(
      "Failed to save cost prices: Error: database is locked",
    );
    expect(onDone).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Save & view dashboard" }).disabled).toBe(false);
  });

  test("the main button reads Saving… while it runs", async () => {
    let finish;
    saveSkuCost.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    dialog({ existingCosts: [] });
    type(field("Cost price", "KT-STEEL-1L"), "145");
    await click("Save & view dashboard");
    const busy = screen.getByRole("button", { name: "Saving…" });
    expect(busy.disabled).toBe(true);
    await act(async () => finish());
  });

  // The root closes the dialog only after it has reloaded the costs, so the dialog stays on
  // screen for a while after it has finished.
  test.each([
    ["Skip for now", "while the save runs", true],
    ["Skip for now", "after the save", false],
    ["Saving…", "after the save", false],
  ])("%s does nothing %s: onDone is called once", async (second, _when, pending) => {
    let finish;
    if (pending) saveSkuCost.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const onDone = dialog({ existingCosts: [] });
    type(field("Cost price", "KT-STEEL-1L"), "145");
    await click("Save & view dashboard");
    const button = screen.getByRole("button", { name: second });
    expect(button.disabled).toBe(true);
    await act(async () => fireEvent.click(button));
    if (pending) await act(async () => finish());
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(saveSkuCost).toHaveBeenCalledTimes(1);
  });

  test("after Skip for now neither button works again", async () => {
    const onDone = dialog();
    type(field("Cost price", "HM-DOORMAT"), "112");
    await click("Skip for now");
    expect(screen.getByRole("button", { name: "Skip for now" }).disabled).toBe(true);
    await click("Skip for now");
    await click("Save & view dashboard");
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(saveSkuCost).not.toHaveBeenCalled();
  });
});

describe("names for assistive technology", () => {
  const LISTED = [
    ROWS[0],
    { ...ROWS[1], asin: "B0MAT0002" },
    { ...ROWS[1], sku: "EL-CABLE-2M", asin: "" },
  ];
  const views = {
    manager: () => (
      <SkuCostManager
        workspaceId={3}
        report={{ ...REPORT, skuBreakdown: LISTED }}
        marketplace="amazon"
        skuCosts={[]}
        onChanged={vi.fn()}
      />
    ),
    dialog: () => (
      <CostEntryDialog
        workspaceId={3}
        skuBreakdown={LISTED}
        existingCosts={[]}
        marketplace="amazon"
        onDone={vi.fn()}
      />
    ),
  };

  test.each(Object.keys(views))(
    "in the %s each listing button names its SKU and keeps its title",
    (name) => {
      render(views[name]());
      const buttons = screen.getAllByRole("button", { name: /^Open the listing of / });
      expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual([
        "Open the listing of KT-STEEL-1L in your browser",
        "Open the listing of HM-DOORMAT in your browser",
      ]);
      expect(buttons.map((b) => b.title)).toEqual([
        "Open this listing in your browser",
        "Open this listing in your browser",
      ]);
    },
  );

  test("the manager's search box is named, keeps its placeholder and filters", () => {
    render(views.manager());
    const search = screen.getByRole("searchbox", { name: "Search SKU or product name" });
    expect(search.placeholder).toBe("Search SKU or product name…");
    type(search, "doormat");
    expect(screen.queryByText("KT-STEEL-1L")).toBeNull();
    expect(screen.getByText("HM-DOORMAT")).not.toBeNull();
  });
});
