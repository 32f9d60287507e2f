import { expect, test, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { WatchHowButton, WrittenSteps } from "./WrittenSteps.jsx";
import { invoke } from "../data/host.js";

vi.mock("../data/host.js", () => ({
  invoke: vi.fn(() => Promise.resolve(null)),
  isInApp: () => true,
}));

test("the written steps open with both lists and the date-range warning", () => {
  render(<WrittenSteps />);
  const toggle = screen.getByRole("button", { name: /Prefer written steps\?/ });
  expect(toggle.textContent).toBe("Prefer written steps?Both reports, click by click");
  expect(screen.queryByText("Orders report")).toBeNull();
  fireEvent.click(toggle);
  const lists = screen.getAllByRole("list");
  expect(lists).toHaveLength(2);
  expect(lists[0].querySelectorAll("li")).toHaveLength(5);
  expect(lists[0].querySelectorAll("li")[2].textContent).toBe(
    "3Type of report: Order Date. Event Date: Exact dates — set them to the month you want, e.g. 1 June to 30 June.One report covers a 30-day interval, so export one month at a time.",
  );
  expect(lists[1].querySelectorAll("li")[3].textContent).toBe(
    "4Reporting Date Range: Custom Date Range. From is the first day of your order month; To is about three weeks after that month ends.For June orders, that is 1 June to roughly 20–25 July. This is the step that matters most — see below.",
  );
  expect(
    screen.getByText("Give the transaction report a longer date range than the orders report"),
  ).toBeTruthy();
  expect(
    screen.getByText(
      "Amazon pays out around 15 days after delivery, and returns settle later still. A transaction report that stops the day your order month ends is missing most of that month's money, and your profit will read far lower than it really was. Export orders for June, but payments from 1 June to about 20 July.",
    ),
  ).toBeTruthy();
  fireEvent.click(toggle);
  expect(screen.queryAllByRole("list")).toHaveLength(0);
});

test("Watch how opens the video page", () => {
  render(<WatchHowButton />);
  fireEvent.click(screen.getByRole("button", { name: "Watch how (1:41)" }));
  expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", {
    url: "https://zentally.app/videos.html#amazon",
  });
});
