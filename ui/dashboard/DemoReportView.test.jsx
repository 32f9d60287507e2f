import { expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { DemoReportView } from "./DemoReportView.jsx";
import { makeReport, skuRow } from "./testReport.js";
import { invoke } from "../data/host.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn(), isInApp: () => true }));

const report = makeReport({
  skuBreakdown: [
    skuRow("KT-STEEL-1L", {
      unitsSold: 10,
      netProductSales: 5000,
      attributedFees: 900,
      unitsKept: 9,
    }),
    skuRow("KT-LUNCH-3C", {
      unitsSold: 2,
      netProductSales: 2400,
      attributedFees: 400,
      unitsKept: 2,
    }),
  ],
});

function renderDemo() {
  const onExit = vi.fn();
  render(<DemoReportView report={report} onExit={onExit} />);
  return onExit;
}

test("the demo is read-only, fully costed, and leaves through its bar or New report's place", () => {
  const onExit = renderDemo();
  expect(
    screen.getByText("Demo report — these are an invented seller's figures, not yours."),
  ).toBeTruthy();
  expect(screen.getByRole("button", { name: "Export CSV" })).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Edit SKU costs" })).toBeNull();
  expect(screen.queryByRole("button", { name: "New report" })).toBeNull();
  expect(document.querySelector("[data-headline]").textContent).toContain("ROI");
  expect(screen.queryByText(/have no cost price/)).toBeNull();
  expect(screen.queryByText("* No cost price saved.")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Back to my reports" }));
  expect(onExit).toHaveBeenCalledTimes(1);
});

test.each([
  [
    "a chosen folder",
    () => Promise.resolve("/home/s/demo"),
    () => Promise.resolve(["/home/s/demo/o.txt", "/home/s/demo/t.csv"]),
    "Saved 2 files to /home/s/demo",
  ],
  ["a cancelled dialog", () => Promise.resolve(null), null, null],
  [
    "a folder that cannot be written",
    () => Promise.resolve("/ro"),
    () => Promise.reject("Could not write /ro/orders.txt: Permission denied"),
    "Could not save the files: Could not write /ro/orders.txt: Permission denied",
  ],
  [
    "a failing dialog",
    () => Promise.reject(new Error("no portal")),
    null,
    "Could not save the files: no portal",
  ],
])("saving the two files: %s", async (_name, dialog, written, message) => {
  invoke.mockImplementation((command, args) => {
    if (command === "plugin:dialog|open") {
      expect(args).toEqual({
        options: { title: "Where should the two files go?", directory: true },
      });
      return dialog();
    }
    if (command === "write_sample_files_to") return written();
    return Promise.resolve(null);
  });
  renderDemo();
  await act(async () =>
    fireEvent.click(screen.getByRole("button", { name: "Save the two files" })),
  );
  const button = screen.getByRole("button", { name: "Save the two files" });
  expect(button.disabled).toBe(false);
  if (message === null) expect(screen.queryByText(/^(Saved|Could not save)/)).toBeNull();
  else expect(screen.getByText(message)).toBeTruthy();
});

test("the save button waits while saving", async () => {
  let finish;
  invoke.mockImplementation(() => new Promise((resolve) => (finish = resolve)));
  renderDemo();
  fireEvent.click(screen.getByRole("button", { name: "Save the two files" }));
  expect(screen.getByRole("button", { name: "Saving…" }).disabled).toBe(true);
  await act(async () => finish(null));
  expect(screen.getByRole("button", { name: "Save the two files" }).disabled).toBe(false);
});
