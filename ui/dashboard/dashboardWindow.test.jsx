// The dashboard's long tables at a big seller's size: a window of rows is drawn, the rows keep
// their count and places, and the figures are worked out once per change of the costs.
import { beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { Dashboard } from "./Dashboard.jsx";
import { MultiSkuOrdersTable } from "./FullBreakdown.jsx";
import { cost, makeReport, skuRow } from "./testReport.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn(), isInApp: () => true }));

// How often the month's figures are worked out, and which SKU rows are drawn.
const counted = vi.hoisted(() => ({ figures: 0, rows: [] }));
vi.mock("./profit.js", async (original) => {
  const real = await original();
  return {
    ...real,
    profitFigures: (...args) => {
      counted.figures += 1;
      return real.profitFigures(...args);
    },
  };
});
vi.mock("./dashboardText.js", async (original) => {
  const real = await original();
  return {
    ...real,
    skuCells: (row) => {
      counted.rows.push(row.sku);
      return real.skuCells(row);
    },
  };
});

const sku = (i) => `SKU-${String(i).padStart(4, "0")}`;
// Net sales falling with the index, so that profit order is index order.
const manySkus = (n) =>
  Array.from({ length: n }, (_, i) =>
    skuRow(sku(i), { unitsSold: 2, unitsKept: 2, netProductSales: 10 * (n - i) }),
  );
const tableOf = (cell) => document.querySelector(cell).closest("table");
const drawn = (table) =>
  [...table.querySelectorAll("tbody tr[data-index]")].map((row) => [
    Number(row.dataset.index),
    Number(row.getAttribute("aria-rowindex")),
  ]);
function scrollTo(table, top) {
  act(() => {
    table.parentElement.scrollTop = top;
    fireEvent.scroll(table.parentElement);
  });
}

beforeEach(() => {
  counted.figures = 0;
  counted.rows = [];
});

describe("SKU profitability with many SKUs", () => {
  const props = {
    marketplace: "amazon",
    onEditSkuCosts: () => {},
    onNewReport: () => {},
  };

  test("a window of rows in profit order, with the table's row count and each row's place", () => {
    const report = makeReport({ skuBreakdown: manySkus(5000) });
    render(<Dashboard report={report} skuCosts={[]} {...props} />);
    const table = tableOf("[data-table=sku]");
    expect(table.getAttribute("aria-rowcount")).toBe("5001");
    const first = drawn(table);
    expect(first[0]).toEqual([0, 2]);
    expect(first.length).toBeLessThan(30);
    expect(first.every(([index, place]) => place === index + 2)).toBe(true);
    expect(table.querySelector("tbody tr[data-index] p").textContent).toBe(sku(0));

    scrollTo(table, 53 * 4000);
    const later = drawn(table);
    expect(later.map(([index]) => index)).toContain(4000);
    expect(later.length).toBeLessThan(30);
    expect(later.every(([index, place]) => place === index + 2)).toBe(true);
    // every SKU still counts: all 5,000 are uncosted
    expect(screen.getByText("5,000 SKUs have no cost price")).not.toBeNull();
    expect(screen.getByText("* No cost price saved.")).not.toBeNull();
  });

  test("figures are worked out once per change of the costs, and only drawn rows are drawn", () => {
    const report = makeReport({ skuBreakdown: manySkus(5000) });
    const skuCosts = [cost(sku(1), 1)];
    const view = render(<Dashboard report={report} skuCosts={skuCosts} {...props} />);
    expect(counted.figures).toBe(1);
    const firstDrawing = counted.rows.length;
    expect(firstDrawing).toBeLessThan(30);

    // the root drawn again for something else: nothing is worked out or drawn again
    view.rerender(<Dashboard report={report} skuCosts={skuCosts} {...props} />);
    expect([counted.figures, counted.rows.length]).toEqual([1, firstDrawing]);

    view.rerender(<Dashboard report={report} skuCosts={[cost(sku(1), 2)]} {...props} />);
    expect(counted.figures).toBe(2);
    expect(counted.rows.length - firstDrawing).toBeLessThan(30);
    expect(screen.getByText("4,999 SKUs have no cost price")).not.toBeNull();
  });
});

describe("Multi-SKU orders with many orders", () => {
  test("a window of orders, with the table's row count and each row's place", () => {
    const orders = Array.from({ length: 3000 }, (_, i) => ({
      orderId: `403-${String(i).padStart(7, "0")}`,
      status: "Shipped",
      settlement: 100,
      lines: [
        { sku: "A-1", units: 1, asin: "", productName: "" },
        { sku: "B-2", units: 2, asin: "", productName: "" },
      ],
    }));
    render(<MultiSkuOrdersTable orders={orders} />);
    expect(screen.getByText("3,000 orders contained more than one SKU.")).not.toBeNull();
    const table = document.querySelector("table");
    expect(table.getAttribute("aria-rowcount")).toBe("3001");
    // no row holds anything to focus, so Tab reaches the box to scroll it
    expect(table.parentElement.tabIndex).toBe(0);
    expect(drawn(table)[0]).toEqual([0, 2]);
    expect(drawn(table).length).toBeLessThan(20);
    scrollTo(table, 106 * 2999);
    const last = drawn(table);
    expect(last.at(-1)).toEqual([2999, 3001]);
    expect(last.length).toBeLessThan(20);
  });
});
