import { expect, test } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { InsightList } from "./InsightList.jsx";

test("an empty list shows nothing", () => {
  const { container } = render(<InsightList insights={[]} />);
  expect(container.innerHTML).toBe("");
});

test("critical details show under the title; the others sit behind a tip", () => {
  render(
    <InsightList
      insights={[
        {
          id: "loss-making-sku",
          severity: "critical",
          title: "A-1 is losing money",
          detail: "A-1 is the worst at −₹90.",
        },
        {
          id: "return-rate",
          severity: "warning",
          title: "12% of orders came back",
          detail: "1 returned by buyers.",
        },
        {
          id: "all-clear",
          severity: "good",
          title: "Nothing needs attention this month",
          detail: "",
        },
      ]}
    />,
  );
  const items = screen.getAllByRole("listitem");
  expect(items.map((li) => [li.dataset.severity, li.textContent])).toEqual([
    ["critical", "A-1 is losing moneyA-1 is the worst at −₹90."],
    ["warning", "12% of orders came back"],
    ["good", "Nothing needs attention this month"],
  ]);
  expect(items[0].querySelector("svg").getAttribute("class")).toContain("text-red-600");
  expect(items[1].querySelector("svg").getAttribute("class")).toContain("text-amber-600");
  expect(items[2].querySelector("svg").getAttribute("class")).toContain("text-green-600");
  expect(screen.queryByRole("button", { name: "About: A-1 is losing money" })).toBeNull();
  expect(
    screen.queryByRole("button", { name: "About: Nothing needs attention this month" }),
  ).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "About: 12% of orders came back" }));
  expect(screen.getByRole("tooltip").textContent).toBe("1 returned by buyers.");
});
