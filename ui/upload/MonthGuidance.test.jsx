import { afterEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import {
  CopyChip,
  DateWarningBox,
  MonthPicker,
  ReportSourcePanel,
  SettleDateExplainer,
} from "./MonthGuidance.jsx";
import { monthWindow, recentMonths } from "./monthWindows.js";
import { marketplaceById } from "./marketplaces.js";
import { invoke } from "../data/host.js";

vi.mock("../data/host.js", () => ({
  invoke: vi.fn(() => Promise.resolve(null)),
  isInApp: () => true,
}));

const today = new Date(2026, 9, 15);
const august = monthWindow(2026, 7, today);
const september = monthWindow(2026, 8, today);
const [ordersSlot, transactionsSlot] = marketplaceById("amazon").files;

afterEach(() => vi.useRealTimers());

describe("MonthPicker", () => {
  test("offers the months with the settling ones marked, and warns for a settling month", () => {
    const onChange = vi.fn();
    const months = recentMonths(today, 3);
    const { rerender } = render(
      <MonthPicker months={months} selected={august} onChange={onChange} />,
    );
    const select = screen.getByLabelText("Which month?");
    expect(select.id).toBe("report-month");
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ["2026-8", "September 2026 (still settling)"],
      ["2026-7", "August 2026"],
      ["2026-6", "July 2026"],
    ]);
    expect(screen.queryByText(/still arriving/)).toBeNull();
    fireEvent.change(select, { target: { value: "2026-6" } });
    expect(onChange).toHaveBeenCalledWith("2026-6");
    rerender(<MonthPicker months={months} selected={september} onChange={onChange} />);
    expect(
      screen.getByText(
        "September's money is still arriving until 20 Oct 2026, so profit will read low today. Run it again after 20 Oct 2026.",
      ),
    ).toBeTruthy();
  });
});

describe("CopyChip", () => {
  test("copies the value and says so for a moment", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<CopyChip label="From" value="08/01/2026" />);
    const button = screen.getByTitle("Copy 08/01/2026");
    expect(button.textContent).toBe("Copy");
    await act(async () => fireEvent.click(button));
    expect(writeText).toHaveBeenCalledWith("08/01/2026");
    expect(button.textContent).toBe("Copied");
    await act(async () => vi.advanceTimersByTime(1499));
    expect(button.textContent).toBe("Copied");
    await act(async () => vi.advanceTimersByTime(1));
    expect(button.textContent).toBe("Copy");
  });

  test("a refused clipboard changes nothing", async () => {
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: () => Promise.reject(new Error("denied")) },
      configurable: true,
    });
    render(<CopyChip label="To" value="09/20/2026" />);
    await act(async () => fireEvent.click(screen.getByTitle("Copy 09/20/2026")));
    expect(screen.getByTitle("Copy 09/20/2026").textContent).toBe("Copy");
  });
});

describe("ReportSourcePanel", () => {
  test("the orders slot shows its month's order dates and no settle explainer", () => {
    render(<ReportSourcePanel source={ordersSlot.source} month={august} />);
    expect(
      screen.getByText("All Orders tab · Type of report: Order Date · Event Date: Exact dates"),
    ).toBeTruthy();
    expect(screen.getByTitle("Copy 08/01/2026")).toBeTruthy();
    expect(screen.getByTitle("Copy 08/31/2026")).toBeTruthy();
    expect(screen.getByText("month/day/year")).toBeTruthy();
    expect(screen.queryByText("Why?")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open All Orders in Seller Central" }));
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", {
      url: "https://sellercentral.amazon.in/order-reports-and-feeds/reports/allOrders",
    });
  });

  test("the transaction slot runs to the settle day", () => {
    render(<ReportSourcePanel source={transactionsSlot.source} month={august} />);
    expect(screen.getByTitle("Copy 09/20/2026")).toBeTruthy();
    expect(
      screen.getByText(
        /^The To date runs past August on purpose — that is when August's last orders get paid\./,
      ),
    ).toBeTruthy();
  });
});

describe("SettleDateExplainer", () => {
  test.each([
    [
      august,
      [
        "Amazon records the money for an order days after it is placed — usually once it has been delivered, which can take one to three weeks.",
        "So an order from the end of August is paid in September. Running this report to 20 Sep 2026 catches the money for every August order.",
        "Only August's orders are counted. The September orders in the same file are left out, so nothing is counted twice.",
        "If you stop at the end of August, its last orders look unpaid and your profit shows lower than it really is.",
        "The file is named like 2026Aug1-2026Sep20CustomUnifiedTransaction.csv. Not the Transaction View tab's download — that one leaves out the columns this app needs.",
      ],
    ],
    [
      monthWindow(2025, 11, new Date(2026, 0, 10)),
      [
        "Amazon records the money for an order days after it is placed — usually once it has been delivered, which can take one to three weeks.",
        "So an order from the end of December is paid in January. Running this report to 20 Jan 2026 catches the money for every December order. That day hasn't come yet, so for now the dates run to today — export it again after 20 Jan 2026 for the final figure.",
        "Only December's orders are counted. The January orders in the same file are left out, so nothing is counted twice.",
        "If you stop at the end of December, its last orders look unpaid and your profit shows lower than it really is.",
        "The file is named like 2025Dec1-2026Jan10CustomUnifiedTransaction.csv. Not the Transaction View tab's download — that one leaves out the columns this app needs.",
      ],
    ],
  ])("bullets for %#", (month, bullets) => {
    render(<SettleDateExplainer month={month} />);
    expect(screen.queryByRole("listitem")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Why?" }));
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(bullets);
    fireEvent.click(screen.getByRole("button", { name: "Hide" }));
    expect(screen.queryByRole("listitem")).toBeNull();
  });
});

test("DateWarningBox shows the fix dates, the portal link when there is guidance, and the way on", () => {
  const warning = {
    slot: "transactions",
    title: "This transaction report ends too early",
    detail: "It ends on 17 Sep 2026.",
    fix: august.transactions,
  };
  const { rerender, container } = render(
    <DateWarningBox warning={warning} source={transactionsSlot.source} />,
  );
  expect(screen.getByText("This transaction report ends too early")).toBeTruthy();
  expect(screen.getByTitle("Copy 08/01/2026")).toBeTruthy();
  expect(screen.getByTitle("Copy 09/20/2026")).toBeTruthy();
  expect(
    screen.getByRole("button", { name: "Open Reports Repository in Seller Central" }),
  ).toBeTruthy();
  expect(container.textContent).toContain(
    "Then use “Choose a different file” above. You can also calculate with this file anyway.",
  );
  rerender(<DateWarningBox warning={warning} />);
  expect(screen.queryByRole("button", { name: /Seller Central/ })).toBeNull();
});
