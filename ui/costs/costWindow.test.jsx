// The cost views at a big seller's size: only a window of rows is drawn, and nothing of what the
// seller typed, or of the saves it started, depends on a row being in that window.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { SkuCostManager } from "./SkuCostManager.jsx";
import { CostEntryDialog } from "./CostEntryDialog.jsx";
import { saveSkuCost } from "../data/database.js";

vi.mock("../data/database.js", () => ({ saveSkuCost: vi.fn() }));
vi.mock("../data/host.js", () => ({ invoke: vi.fn(), isInApp: () => true }));

// Each drawing of a row's cost cells, by SKU.
const drawn = vi.hoisted(() => ({ cells: [] }));
vi.mock("./CostCells.jsx", async (original) => {
  const real = await original();
  return {
    ...real,
    DraftCells: (props) => {
      drawn.cells.push(props.sku);
      return real.DraftCells(props);
    },
  };
});

const sku = (i) => `SKU-${String(i).padStart(4, "0")}`;
const manyRows = (n, asin = "") =>
  Array.from({ length: n }, (_, i) => ({
    sku: sku(i),
    productName: `Product ${i}`,
    asin,
    unitsSold: 2,
    netProductSales: 1000,
    attributedFees: 100,
    unitsKept: 2,
  }));
const cost = (code, cost_price) => ({
  sku: code,
  cost_price,
  gst_percent: 0,
  packing_cost: 0,
  other_cost: 0,
  updated_at: "2026-09-01 10:00:00",
});

// Cheap queries: the drawn rows only, by attribute, never a scan of every label.
const field = (name, code) => document.querySelector(`input[aria-label="${name} of ${code}"]`);
const drawnIndexes = () =>
  [...document.querySelectorAll("tbody tr[data-index]")].map((row) => Number(row.dataset.index));
const rowIndexes = () =>
  [...document.querySelectorAll("tbody tr[data-index]")].map((row) =>
    Number(row.getAttribute("aria-rowindex")),
  );
const table = () => document.querySelector("table");
const box = () => table().parentElement;
// jsdom lays nothing out: the box gets the height of a window and the height of its rows, so that
// it can be scrolled.
function layOut(rows) {
  Object.defineProperty(box(), "clientHeight", { configurable: true, value: 480 });
  Object.defineProperty(box(), "scrollHeight", { configurable: true, value: rows * 49 });
}
const type = (input, value) => fireEvent.change(input, { target: { value } });
function scrollTo(top) {
  act(() => {
    box().scrollTop = top;
    fireEvent.scroll(box());
  });
}
// Far enough down that row `index` is in the window (rows are drawn 49 px high until measured).
const scrollToRow = (index) => scrollTo(index * 49);

beforeEach(() => {
  saveSkuCost.mockReset();
  saveSkuCost.mockResolvedValue(undefined);
  drawn.cells = [];
});

describe("CostEntryDialog with many SKUs", () => {
  function dialog(rows, existingCosts = []) {
    const onDone = vi.fn();
    render(
      <CostEntryDialog
        workspaceId={3}
        skuBreakdown={rows}
        existingCosts={existingCosts}
        marketplace="amazon"
        onDone={onDone}
      />,
    );
    return onDone;
  }
  const tab = (shiftKey = false) =>
    act(async () => fireEvent.keyDown(document.activeElement, { key: "Tab", shiftKey }));
  const active = () => document.activeElement.getAttribute("aria-label");

  test("draws a window of rows, counts every SKU, and keeps the rows' count and places", () => {
    dialog(manyRows(2000));
    expect(screen.getByText(/^2,000 SKUs in this report\./)).not.toBeNull();
    expect(screen.getByText(/^2,000 still missing a cost price/)).not.toBeNull();
    expect(table().getAttribute("aria-rowcount")).toBe("2001");
    expect(document.querySelector("thead tr").getAttribute("aria-rowindex")).toBe("1");
    const first = drawnIndexes();
    expect(first[0]).toBe(0);
    expect(first.length).toBeLessThan(40);
    expect(rowIndexes()).toEqual(first.map((i) => i + 2));

    scrollToRow(1000);
    const later = drawnIndexes();
    expect(later).toContain(1000);
    expect(later.length).toBeLessThan(40);
    expect(rowIndexes()).toEqual(later.map((i) => i + 2));
    expect(field("Cost price", sku(0))).toBeNull();
  });

  test("drafts of rows out of view stay as typed and are saved in the report's order", async () => {
    const onDone = dialog(manyRows(2000), [cost(sku(1500), 80)]);
    expect(screen.getByText(/^1,999 still missing a cost price/)).not.toBeNull();
    type(field("Cost price", sku(0)), "100");
    scrollToRow(1999);
    type(field("Cost price", sku(1999)), "50");
    expect(screen.getByText(/^1,997 still missing a cost price/)).not.toBeNull();
    scrollToRow(1500);
    expect(field("Cost price", sku(1500)).value).toBe("80");
    scrollTo(0);
    expect(field("Cost price", sku(0)).value).toBe("100");
    type(field("Cost price", sku(1)), "abc");

    await act(async () => fireEvent.click(screen.getByText("Save & view dashboard")));
    expect(saveSkuCost).not.toHaveBeenCalled();
    type(field("Cost price", sku(1)), "");
    await act(async () => fireEvent.click(screen.getByText("Save & view dashboard")));
    expect(saveSkuCost.mock.calls).toEqual([
      [3, sku(0), { cost_price: 100, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
      [3, sku(1999), { cost_price: 50, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  test.each([
    ["Tab from the last drawn row", "down"],
    ["Shift+Tab from the first drawn row", "up"],
  ])("%s moves to the next row and draws the one after it", async (_, direction) => {
    dialog(manyRows(2000));
    layOut(2000);
    if (direction === "up") scrollToRow(1000);
    const edge = direction === "down" ? drawnIndexes().at(-1) : drawnIndexes()[0];
    const next = direction === "down" ? edge + 1 : edge - 1;
    const after = direction === "down" ? edge + 2 : edge - 2;
    expect(drawnIndexes()).not.toContain(next);
    act(() => field(direction === "down" ? "Others" : "Cost price", sku(edge)).focus());
    // the neighbours of the focused row are drawn before any key is pressed
    expect(drawnIndexes()).toContain(next);

    await tab(direction === "up");
    expect(active()).toBe(`${direction === "down" ? "Cost price" : "Others"} of ${sku(next)}`);
    expect(drawnIndexes()).toContain(after);
    // scrolled just far enough to show the row
    if (direction === "down") expect(box().scrollTop).toBe((next + 1) * 49 - 480);
    else expect(box().scrollTop).toBe(next * 49);
    await tab(direction === "down");
    expect(active()).toBe(`${direction === "down" ? "Others" : "Cost price"} of ${sku(edge)}`);
  });

  test("a keystroke draws its own row again, and the count it changes, nothing else", () => {
    dialog(manyRows(2000));
    drawn.cells = [];
    type(field("Cost price", sku(5)), "1");
    type(field("Cost price", sku(5)), "12");
    expect(drawn.cells).toEqual([sku(5), sku(5)]);
    expect(screen.getByText(/^1,999 still missing a cost price/)).not.toBeNull();
  });
});

function manager({ rows = manyRows(1500), skuCosts = [] } = {}) {
  const onChanged = vi.fn().mockResolvedValue(undefined);
  render(
    <SkuCostManager
      workspaceId={3}
      report={{ marketplace: "amazon", skuBreakdown: rows }}
      marketplace="amazon"
      skuCosts={skuCosts}
      onChanged={onChanged}
    />,
  );
  return onChanged;
}
const search = () => screen.getByPlaceholderText("Search SKU or product name…");
const shownSkus = () =>
  [...document.querySelectorAll("tbody tr[data-index] span.font-medium")].map((s) => s.textContent);

describe("SkuCostManager with many SKUs", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const pass = (ms) => act(async () => vi.advanceTimersByTimeAsync(ms));

  test.each([
    ["sku-149", Array.from({ length: 10 }, (_, i) => sku(1490 + i))],
    ["  product 1234 ", [sku(1234)]],
    ["nothing like it", []],
  ])("a search for %j looks through every row; the count stays the whole", (text, expected) => {
    manager({ skuCosts: [cost(sku(3), 10), cost(sku(1490), 20)] });
    expect(screen.getByText("1,498 of 1,500 still need a cost price")).not.toBeNull();
    type(search(), text);
    expect(shownSkus()).toEqual(expected);
    expect(table().getAttribute("aria-rowcount")).toBe(String(Math.max(expected.length, 1) + 1));
    expect(screen.getByText("1,498 of 1,500 still need a cost price")).not.toBeNull();
  });

  test("a row scrolled out of view still saves on its timer and shows its mark when back", async () => {
    let finish;
    saveSkuCost.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const onChanged = manager();
    type(field("Cost price", sku(0)), "12");
    scrollToRow(1200);
    expect(field("Cost price", sku(0))).toBeNull();
    await pass(500);
    expect(saveSkuCost.mock.calls).toEqual([
      [3, sku(0), { cost_price: 12, gst_percent: 0, packing_cost: 0, other_cost: 0 }],
    ]);
    scrollTo(0);
    expect(field("Cost price", sku(0)).value).toBe("12");
    expect(field("Cost price", sku(0)).closest("tr").cells[0].textContent).toBe(
      `${sku(0)}saving…Product 0`,
    );
    await act(async () => finish());
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(field("Cost price", sku(0)).closest("tr").cells[0].textContent).toBe(
      `${sku(0)}Product 0`,
    );
  });

  test("a focused row stays drawn when scrolled away, and leaving it saves at once", async () => {
    manager();
    const input = field("Packing", sku(0));
    act(() => input.focus());
    type(input, "7");
    scrollToRow(1200);
    expect(drawnIndexes()).toContain(0);
    expect(document.activeElement).toBe(input);
    act(() => search().focus());
    await pass(0);
    expect(saveSkuCost.mock.calls).toEqual([
      [3, sku(0), { cost_price: 0, gst_percent: 0, packing_cost: 7, other_cost: 0 }],
    ]);
    expect(drawnIndexes()).not.toContain(0);
    await pass(1000);
    expect(saveSkuCost).toHaveBeenCalledTimes(1);
  });

  test("a keystroke draws its own row again, nothing else", () => {
    manager();
    drawn.cells = [];
    type(field("Cost price", sku(5)), "1");
    type(field("Cost price", sku(5)), "12");
    expect(drawn.cells).toEqual([sku(5), sku(5)]);
  });
});

// The browser's Tab: the next control in the document's order, as the page is drawn now.
function tab(shift = false) {
  const order = [...document.querySelectorAll("button:not([disabled]), input:not([disabled])")];
  const next = order[order.indexOf(document.activeElement) + (shift ? -1 : 1)];
  act(() => next.focus());
}

describe("SkuCostManager keyboard", () => {
  test("Tab and Shift+Tab go field to field across the window's edge, listing buttons too", () => {
    manager({ rows: manyRows(1500, "B0CODE") });
    const edge = drawnIndexes().at(-1);
    act(() => field("Others", sku(edge)).focus());
    const label = () =>
      document.activeElement.getAttribute("aria-label") ?? document.activeElement.title;
    const steps = [];
    for (let i = 0; i < 3; i++) {
      tab();
      steps.push(label());
    }
    expect(steps).toEqual([
      `Open the listing of ${sku(edge + 1)} in your browser`,
      `Cost price of ${sku(edge + 1)}`,
      `GST % of ${sku(edge + 1)}`,
    ]);
    expect(document.activeElement.closest("tr").dataset.index).toBe(String(edge + 1));
    expect(drawnIndexes()).toContain(edge + 2);
    for (let i = 0; i < 3; i++) tab(true);
    expect(label()).toBe(`Others of ${sku(edge)}`);
  });
});
