import { expect, test } from "vitest";
import {
  currentWorkspace,
  fallbackWorkspaceId,
  initialDark,
  storedWorkspaceId,
  stripWorkspace,
} from "./session.js";
import { NAV_ITEMS } from "./navigation.js";

test.each([
  [null, 1],
  ["", 1],
  ["0", 1],
  ["-3", 1],
  ["2.5", 1],
  ["abc", 1],
  ["Infinity", 1],
  ["7", 7],
  ["12", 12],
])("a stored account id of %j starts on %j", (text, expected) => {
  expect(storedWorkspaceId(text)).toBe(expected);
});

test.each([
  ["dark", false, true],
  ["light", true, false],
  [null, true, true],
  [null, false, false],
  ["blue", true, true],
])("stored theme %j with a dark system %j is dark: %j", (stored, system, expected) => {
  expect(initialDark(stored, system)).toBe(expected);
});

const one = { id: 1, name: "Tarnavi Traders", gstin: null };
const seven = { id: 7, name: "Kaveri Home", gstin: "24ABKXT4821Q1ZK" };

test.each([
  [[], 3, null],
  [[one, seven], 7, null],
  [[one, seven], 3, 1],
  [[seven], 1, 7],
])("listed %j with active %j moves to %j", (list, active, expected) => {
  expect(fallbackWorkspaceId(list, active)).toBe(expected);
});

test.each([
  [[], 1, null, null],
  [[one], 1, one, null],
  [[one, seven], 7, seven, seven],
  [[one, seven], 3, one, null],
])("listed %j, active %j: switcher %j, strip %j", (list, active, switcher, strip) => {
  expect(currentWorkspace(list, active)).toBe(switcher);
  expect(stripWorkspace(list, active)).toBe(strip);
});

test("the navigation lists the three views in order", () => {
  expect(NAV_ITEMS.map(({ id, label }) => [id, label])).toEqual([
    ["upload", "Upload reports"],
    ["skuManager", "SKU costs"],
    ["dashboard", "Dashboard"],
  ]);
});
