import { describe, expect, test, vi } from "vitest";
import { rowSpans, withFocusedRow } from "./windowing.js";
import { createKeyedStore } from "./keyedStore.js";

describe("withFocusedRow", () => {
  test.each([
    { indexes: [0, 1, 2], focused: null, count: 10, expected: [0, 1, 2] },
    { indexes: [0, 1, 2], focused: 1, count: 10, expected: [0, 1, 2] },
    // the window's last row focused: the one after it is drawn too
    { indexes: [0, 1, 2], focused: 2, count: 10, expected: [0, 1, 2, 3] },
    // scrolled away from the focused row: it and its neighbours stay, in order
    { indexes: [50, 51], focused: 7, count: 100, expected: [6, 7, 8, 50, 51] },
    { indexes: [50, 51], focused: 0, count: 100, expected: [0, 1, 50, 51] },
    { indexes: [0, 1], focused: 99, count: 100, expected: [0, 1, 98, 99] },
    // a focused index past the list's end (the list shrank) adds nothing that is not there
    { indexes: [0, 1], focused: 5, count: 3, expected: [0, 1] },
  ])("$indexes with row $focused focused of $count", ({ indexes, focused, count, expected }) => {
    expect(withFocusedRow(indexes, focused, count)).toEqual(expected);
  });
});

describe("rowSpans", () => {
  const item = (index, start, end) => ({ index, key: `k${index}`, start, end });
  test.each([
    { items: [], total: 0, listStart: 0, expected: [] },
    { items: [], total: 300, listStart: 0, expected: [["gap", 300]] },
    {
      items: [item(0, 0, 50), item(1, 50, 100)],
      total: 100,
      listStart: 0,
      expected: [["k0"], ["k1"]],
    },
    {
      items: [item(4, 200, 250), item(5, 250, 300)],
      total: 500,
      listStart: 0,
      expected: [["gap", 200], ["k4"], ["k5"], ["gap", 200]],
    },
    // the focused row far above the window: a gap between the two
    {
      items: [item(1, 50, 100), item(20, 1000, 1050)],
      total: 2000,
      listStart: 0,
      expected: [["gap", 50], ["k1"], ["gap", 900], ["k20"], ["gap", 950]],
    },
    // rows that start under a header 30 high
    {
      items: [item(2, 130, 180)],
      total: 250,
      listStart: 30,
      expected: [["gap", 100], ["k2"], ["gap", 100]],
    },
  ])("$items.length drawn of $total", ({ items, total, listStart, expected }) => {
    const spans = rowSpans(items, total, listStart).map((s) =>
      s.item ? [s.item.key] : ["gap", s.gap],
    );
    expect(spans).toEqual(expected);
  });
});

describe("createKeyedStore", () => {
  test("a change wakes that key's readers and the whole store's, and keeps the count", () => {
    const store = createKeyedStore(
      [
        ["a", 1],
        ["b", -2],
      ],
      { counts: (value) => value < 0 },
    );
    const a = vi.fn();
    const b = vi.fn();
    const all = vi.fn();
    store.subscribeKey("a", a);
    const stopB = store.subscribeKey("b", b);
    store.subscribe(all);
    expect(store.counted()).toBe(1);

    store.set("a", -1);
    expect([a.mock.calls.length, b.mock.calls.length, all.mock.calls.length]).toEqual([1, 0, 1]);
    expect(store.counted()).toBe(2);
    // the same value again wakes no one
    store.set("a", -1);
    expect(all).toHaveBeenCalledTimes(1);
    store.set("c", -5);
    expect(store.counted()).toBe(3);
    store.set("c", undefined);
    expect([store.get("c"), store.counted()]).toEqual([undefined, 2]);
    stopB();
    store.set("b", 3);
    expect(b).not.toHaveBeenCalled();
    expect(store.counted()).toBe(1);
  });
});
