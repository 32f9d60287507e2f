import { expect, test } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { FormatCheckNotice } from "./FormatCheckNotice.jsx";

const check = (fields) => ({
  missingColumns: [],
  unknownColumns: [],
  unrecognisedCharges: [],
  unrecognisedTotal: 0,
  clean: false,
  ...fields,
});

test("a clean check shows nothing", () => {
  const { container } = render(<FormatCheckNotice check={check({ clean: true })} />);
  expect(container.innerHTML).toBe("");
});

test("missing columns make it red, with each consequence", () => {
  render(
    <FormatCheckNotice
      check={check({
        missingColumns: [
          { report: "transaction report", column: "selling fees", consequence: "Selling fees" },
        ],
      })}
    />,
  );
  const box = screen.getByRole("alert");
  expect(box.dataset.kind).toBe("bad");
  expect(
    screen.getByText("Your reports have changed shape, and some figures below are wrong"),
  ).toBeTruthy();
  expect(box.querySelector("li").textContent).toBe(
    "Selling fees — the transaction report no longer has a selling fees column.",
  );
});

test("unrecognised charges and new columns make it amber; the column list opens on its button", () => {
  render(
    <FormatCheckNotice
      check={check({
        unrecognisedCharges: [
          { rowType: "Service Fee", description: "Vine enrolment", rows: 2, amount: -1500 },
          { rowType: "Adjustment", description: "Odd fix", rows: 1, amount: 20 },
        ],
        unrecognisedTotal: 1520,
        unknownColumns: [{ report: "orders report", column: "gift-wrap" }],
      })}
    />,
  );
  const box = screen.getByRole("alert");
  expect(box.dataset.kind).toBe("warn");
  expect(
    screen.getByText("Some charges in this report are ones this version doesn't recognise"),
  ).toBeTruthy();
  expect(
    screen.getByText(
      "₹1,520 of charges came under names this version has not seen. The money is counted in your totals — but if one of these is advertising or a handling fee, it has been grouped as a general fee instead of getting its own line:",
    ),
  ).toBeTruthy();
  expect([...box.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
    "−₹1,500Vine enrolmentService Fee · 2 rows",
    "₹20Odd fixAdjustment · 1 row",
  ]);
  fireEvent.click(screen.getByRole("button", { name: "Show the 1 new column in your files" }));
  expect(screen.getByText("— in the orders report", { exact: false }).textContent).toBe(
    "gift-wrap — in the orders report",
  );
  fireEvent.click(screen.getByRole("button", { name: "Hide the 1 new column in your files" }));
  expect(screen.queryByText(/in the orders report/)).toBeNull();
});
