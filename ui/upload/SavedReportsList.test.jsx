import { expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { SavedReportsList } from "./SavedReportsList.jsx";
import { deleteSavedReport } from "../data/database.js";

vi.mock("../data/database.js", () => ({ deleteSavedReport: vi.fn() }));

const saved = [
  {
    id: 7,
    marketplace: "amazon",
    period_key: "2026-08",
    label: "August 2026",
    saved_at: "2026-12-14 09:30:00",
  },
  {
    id: 3,
    marketplace: "shopsy",
    period_key: "2026-07",
    label: "July 2026",
    saved_at: "2026-08-21 18:00:00",
  },
];

function renderList(props = {}) {
  const all = {
    workspaceId: 2,
    savedReports: saved,
    onOpenSaved: vi.fn(),
    onSavedReportsChanged: vi.fn(),
    ...props,
  };
  const view = render(<SavedReportsList {...all} />);
  return { ...all, ...view };
}

test("an empty list shows nothing at all", () => {
  const { container } = renderList({ savedReports: [] });
  expect(container.innerHTML).toBe("");
});

test("items in the given order open their report", () => {
  const view = renderList();
  expect(screen.getByText("Saved reports")).toBeTruthy();
  expect(
    screen.getByText(
      "Kept on this computer so you don't have to re-export to look at a past month.",
    ),
  ).toBeTruthy();
  const items = screen.getAllByRole("listitem").map((li) => li.textContent);
  expect(items).toEqual([
    "August 2026Amazon · saved 14 Dec 2026",
    "July 2026shopsy · saved 21 Aug 2026",
  ]);
  fireEvent.click(screen.getByText("July 2026"));
  expect(view.onOpenSaved).toHaveBeenCalledWith(3);
});

test("deleting asks the owner to reload once the row is gone; a failed deletion does not", async () => {
  deleteSavedReport.mockResolvedValueOnce(undefined);
  const view = renderList();
  await act(async () => fireEvent.click(screen.getByTitle("Delete the August 2026 report")));
  expect(deleteSavedReport).toHaveBeenCalledWith(2, 7);
  expect(view.onSavedReportsChanged).toHaveBeenCalledTimes(1);

  deleteSavedReport.mockRejectedValueOnce("database is locked");
  await act(async () => fireEvent.click(screen.getByTitle("Delete the July 2026 report")));
  expect(view.onSavedReportsChanged).toHaveBeenCalledTimes(1);
});

test("many saved months: a window of them, each with its place, and Tab reaches the next", () => {
  const many = Array.from({ length: 600 }, (_, i) => ({
    id: 1000 - i,
    marketplace: "amazon",
    period_key: `m-${i}`,
    label: `Month ${i}`,
    saved_at: "2026-12-14 09:30:00",
  }));
  renderList({ savedReports: many });
  const items = () => [...document.querySelectorAll("li[data-index]")];
  const places = () => items().map((li) => [li.getAttribute("aria-posinset"), li.textContent]);
  expect(items().length).toBeLessThan(20);
  expect(places()[0]).toEqual(["1", "Month 0Amazon · saved 14 Dec 2026"]);
  expect(items().every((li) => li.getAttribute("aria-setsize") === "600")).toBe(true);
  expect(document.querySelectorAll("li[aria-hidden]").length).toBe(1);

  const box = document.querySelector("ul").parentElement;
  act(() => {
    box.scrollTop = 60 * 500;
    fireEvent.scroll(box);
  });
  expect(places().map(([place]) => place)).toContain("501");

  // the last drawn item's delete button focused: the next item is drawn, and Tab goes to it
  const last = items().at(-1);
  const index = Number(last.dataset.index);
  act(() => last.querySelector("button[title]").focus());
  const next = document.querySelector(`li[data-index="${index + 1}"]`);
  expect(next.querySelector("button").textContent).toBe(
    `Month ${index + 1}Amazon · saved 14 Dec 2026`,
  );
  const order = [...document.querySelectorAll("button")];
  expect(order[order.indexOf(document.activeElement) + 1]).toBe(next.querySelector("button"));
});
