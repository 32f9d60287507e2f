import { expect, test } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { FormatCheckNotice } from "./FormatCheckNotice.jsx";

const check = (fields) => ({
  missingColumns: [],
  unknownColumns: [],
  unrecognisedCharges: [],
  unreadableValues: [],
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

const unreadable = (fields) => ({
  report: "orders report",
  column: "item-price",
  cells: 3,
  firstLine: 7,
  firstText: "(86.85)",
  consequence: "These lines' prices read as zero.",
  ...fields,
});
const REMEDY =
  "Download the report again from Seller Central and use it as it is, without saving it in a spreadsheet program: a spreadsheet rewrites amounts, dates and long numbers in its own way.";
const UPDATE =
  "Check for an app update — a report format change is exactly what an update fixes. If you are already on the latest version, this is new and worth reporting.";

test.each([
  {
    name: "unreadable cells alone make it red, with the remedy and no update advice",
    fields: {
      unreadableValues: [
        unreadable(),
        unreadable({
          report: "transaction report",
          column: "date/time",
          cells: 1,
          firstLine: 12,
          firstText: "3/25/2026",
          consequence: "These rows are undated.",
        }),
      ],
    },
    kind: "bad",
    title: "Some values in your reports could not be read, and some figures below are wrong",
    lines: [
      "These lines' prices read as zero. — 3 cells of the item-price column in the orders report could not be read — the first, on line 7, reads “(86.85)”.",
      "These rows are undated. — 1 cell of the date/time column in the transaction report could not be read — the first, on line 12, reads “3/25/2026”.",
    ],
    update: false,
  },
  {
    name: "beside a missing column the missing column's title stands, and the update advice",
    fields: {
      missingColumns: [{ report: "orders report", column: "asin", consequence: "No ASINs." }],
      unreadableValues: [unreadable({ cells: 1200, firstLine: 1 })],
    },
    kind: "bad",
    title: "Your reports have changed shape, and some figures below are wrong",
    lines: [
      "No ASINs. — the orders report no longer has a asin column.",
      "These lines' prices read as zero. — 1,200 cells of the item-price column in the orders report could not be read — the first, on line 1, reads “(86.85)”.",
    ],
    update: true,
  },
])("$name", ({ fields, kind, title, lines, update }) => {
  render(<FormatCheckNotice check={check(fields)} />);
  const box = screen.getByRole("alert");
  expect(box.dataset.kind).toBe(kind);
  expect(screen.getByText(title)).toBeTruthy();
  expect([...box.querySelectorAll("li")].map((li) => li.textContent)).toEqual(lines);
  expect(screen.getByText(REMEDY)).toBeTruthy();
  expect(screen.queryByText(UPDATE) !== null).toBe(update);
});

test("a check saved before unreadable cells were counted shows as it did", () => {
  const { unreadableValues: _u, ...saved } = check({
    unknownColumns: [{ report: "orders report", column: "gift-wrap" }],
  });
  render(<FormatCheckNotice check={saved} />);
  const box = screen.getByRole("alert");
  expect(box.dataset.kind).toBe("warn");
  expect(box.querySelector("[data-unreadable]")).toBeNull();
  expect(screen.getByText(UPDATE)).toBeTruthy();
});
