import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { invoke, listen } from "../data/host.js";
import { UploadScreen } from "./UploadScreen.jsx";

vi.mock("../data/host.js", () => ({
  invoke: vi.fn(),
  listen: vi.fn(),
  isInApp: () => true,
  channel: vi.fn(),
}));

// Each command answers through a promise the test settles when it chooses.
let pending;
let dragHandler;
let unlisten;

// Two frames and a turn of the event loop: long enough for Calculate to send its request.
const nextFrames = () =>
  act(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve))),
      ),
  );

const pendingIndex = (command, matcher) =>
  pending.findIndex(
    (p) => p.command === command && (matcher === undefined || p.args.path === matcher),
  );

async function answer(command, matcher, value, { fail = false } = {}) {
  if (pendingIndex(command, matcher) < 0) await nextFrames();
  const index = pendingIndex(command, matcher);
  if (index < 0) throw new Error(`no pending ${command} ${matcher ?? ""}`);
  const [call] = pending.splice(index, 1);
  return act(async () => {
    if (fail) call.reject(value);
    else call.resolve(value);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 9, 15, 12, 0, 0));
  pending = [];
  unlisten = vi.fn();
  invoke.mockImplementation(
    (command, args) =>
      new Promise((resolve, reject) => {
        pending.push({ command, args, resolve, reject });
      }),
  );
  listen.mockImplementation((event, handler) => {
    dragHandler = handler;
    return Promise.resolve(unlisten);
  });
});

afterEach(() => {
  vi.useRealTimers();
});

function renderScreen(props = {}) {
  const all = {
    workspaceId: 1,
    marketplace: "amazon",
    onMarketplaceChange: vi.fn(),
    onParsed: vi.fn(() => Promise.resolve()),
    savedReports: [],
    onOpenSaved: vi.fn(),
    onSavedReportsChanged: vi.fn(),
    onOpenSample: vi.fn(),
    sampleLoading: false,
    ...props,
  };
  const view = render(<UploadScreen {...all} />);
  return { ...all, ...view };
}

const button = (name) => screen.getByRole("button", { name });
const slotBox = (id) => document.querySelector(`[data-slot="${id}"]`);
const calculateButton = () => screen.getByRole("button", { name: /^Calcul/ });

async function browseInto(slotId, answerPaths) {
  const box = slotBox(slotId);
  fireEvent.click(
    within(box).getByRole("button", { name: /Browse|Choose a different file|Add another file/ }),
  );
  await answer("plugin:dialog|open", undefined, answerPaths);
}

const preview = (rows, fields = {}) => ({
  rows,
  firstDate: null,
  lastDate: null,
  month: null,
  busiestMonth: null,
  ...fields,
});

async function openAmazon(view) {
  fireEvent.click(screen.getByRole("button", { name: /^Amazon/ }));
  expect(view.onMarketplaceChange).toHaveBeenCalledWith("amazon");
}

describe("choose step", () => {
  test("lists the catalogue and the demo block", () => {
    const view = renderScreen({ sampleLoading: false });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Which marketplace?");
    const names = screen.getAllByRole("button").map((b) => b.textContent);
    expect(names.slice(0, 3)).toEqual([
      "AmazonAll Orders flat file and the Date Range Transaction report.",
      "FlipkartComing soonOrders list, your settlement workbooks, and the ads report.",
      "MeeshoComing soonOrder and payment downloads from the Supplier Panel.",
    ]);
    expect(screen.queryByText("Saved reports")).toBeNull();
    fireEvent.click(button("Open the demo report"));
    expect(view.onOpenSample).toHaveBeenCalledTimes(1);
  });

  test("the demo button waits while the demo loads", () => {
    renderScreen({ sampleLoading: true });
    expect(button("Opening the demo report…").disabled).toBe(true);
  });

  test("a marketplace that is not available shows only its notice; Change marketplace goes back", () => {
    const view = renderScreen({ marketplace: "flipkart" });
    fireEvent.click(screen.getByRole("button", { name: /^Flipkart/ }));
    expect(view.onMarketplaceChange).toHaveBeenCalledWith("flipkart");
    expect(screen.getByText("Flipkart support is coming soon")).toBeTruthy();
    expect(
      screen.getByText(
        "Its report format hasn't been checked against a real export yet — share one and it'll be built against that rather than guessed.",
      ),
    ).toBeTruthy();
    expect(screen.queryByLabelText("Which month?")).toBeNull();
    expect(screen.queryByRole("button", { name: /^Calcul/ })).toBeNull();
    expect(document.querySelector("[data-slot]")).toBeNull();
    fireEvent.click(button("Change marketplace"));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Which marketplace?");
  });
});

describe("amazon upload", () => {
  test("previews, counts, warnings and Calculate", async () => {
    const view = renderScreen();
    await openAmazon(view);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Upload Amazon reports");
    expect(screen.getByLabelText("Which month?").value).toBe("2026-7");
    expect(screen.getByText("Still needed: orders report, transaction report")).toBeTruthy();
    expect(calculateButton().disabled).toBe(true);

    await browseInto("orders", "/home/s/2026-08.txt");
    expect(invoke).toHaveBeenCalledWith("plugin:dialog|open", {
      options: { multiple: false, filters: [{ name: "Orders report", extensions: ["txt"] }] },
    });
    expect(within(slotBox("orders")).getByText("Reading…")).toBeTruthy();
    expect(screen.getByText("Still needed: transaction report")).toBeTruthy();
    await answer(
      "preview_orders_file",
      "/home/s/2026-08.txt",
      preview(1234567, {
        firstDate: "2026-08-01",
        lastDate: "2026-08-31",
        month: "2026-08",
        busiestMonth: "2026-08",
      }),
    );
    expect(within(slotBox("orders")).getByText("12,34,567 rows detected")).toBeTruthy();
    // August is already selected, so no note.
    expect(screen.queryByText(/Your orders report is for/)).toBeNull();

    await browseInto("transactions", ["/home/s/pay.csv"]);
    await answer(
      "preview_transactions_file",
      "/home/s/pay.csv",
      preview(40, {
        firstDate: "2026-08-04",
        lastDate: "2026-09-20",
        month: "2026-08",
        busiestMonth: "2026-08",
      }),
    );
    expect(
      within(slotBox("transactions")).getByText("This transaction report starts too late"),
    ).toBeTruthy();
    expect(
      screen.getByText(
        "One report's dates don't look right (see above). You can still calculate, but the profit may be wrong until you export again.",
      ),
    ).toBeTruthy();
    expect(calculateButton().textContent).toBe("Calculate anyway");
    expect(calculateButton().disabled).toBe(false);

    fireEvent.click(calculateButton());
    expect(calculateButton().textContent).toBe("Calculating…");
    expect(calculateButton().disabled).toBe(true);
    expect(screen.getByRole("progressbar")).toBeTruthy();
    const report = { marketplace: "amazon" };
    await answer("parse_amazon_reports", undefined, report);
    expect(invoke).toHaveBeenCalledWith("parse_amazon_reports", {
      ordersReportPath: "/home/s/2026-08.txt",
      transactionsReportPath: "/home/s/pay.csv",
    });
    expect(view.onParsed).toHaveBeenCalledWith(report);
    expect(calculateButton().textContent).toBe("Calculate anyway");
  });

  test("Calculate draws Calculating… before it sends the parse, and takes one click at a time", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/o.txt");
    await answer("preview_orders_file", "/d/o.txt", preview(5));
    await browseInto("transactions", "/d/pay.csv");
    await answer("preview_transactions_file", "/d/pay.csv", preview(7));
    const frames = vi.spyOn(window, "requestAnimationFrame");

    fireEvent.click(calculateButton());
    fireEvent.click(calculateButton());
    expect(calculateButton().textContent).toBe("Calculating…");
    expect(screen.getByRole("progressbar")).toBeTruthy();
    expect(frames).toHaveBeenCalledTimes(1);
    expect(pendingIndex("parse_amazon_reports")).toBe(-1);

    await nextFrames();
    expect(pending.filter((p) => p.command === "parse_amazon_reports")).toHaveLength(1);
    fireEvent.click(calculateButton());
    await nextFrames();
    expect(pending.filter((p) => p.command === "parse_amazon_reports")).toHaveLength(1);
    await answer("parse_amazon_reports", undefined, { marketplace: "amazon" });
    expect(view.onParsed).toHaveBeenCalledTimes(1);
    expect(calculateButton().textContent).toBe("Calculate net profit");
  });

  test("a refused file blocks Calculate until a new file replaces it; a parse failure keeps the files", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/o.txt");
    await answer("preview_orders_file", "/d/o.txt", preview(5));
    await browseInto("transactions", "/d/wrong.csv");
    await answer(
      "preview_transactions_file",
      "/d/wrong.csv",
      "This is an orders report. Put it in the first box.",
      {
        fail: true,
      },
    );
    expect(
      within(slotBox("transactions")).getByText(
        "This is an orders report. Put it in the first box.",
      ),
    ).toBeTruthy();
    expect(screen.getByText("Replace the file marked in red above to continue.")).toBeTruthy();
    expect(calculateButton().disabled).toBe(true);
    // The guidance comes back while every file of the slot is refused.
    expect(
      within(slotBox("transactions")).getByText("Open Reports Repository in Seller Central"),
    ).toBeTruthy();
    expect(within(slotBox("orders")).queryByText("Open All Orders in Seller Central")).toBeNull();

    await browseInto("transactions", "/d/pay.csv");
    await answer("preview_transactions_file", "/d/pay.csv", preview(7));
    expect(within(slotBox("transactions")).queryByText(/orders report/)).toBeNull();
    expect(within(slotBox("transactions")).getByText("pay.csv")).toBeTruthy();
    expect(calculateButton().textContent).toBe("Calculate net profit");

    fireEvent.click(calculateButton());
    await answer(
      "parse_amazon_reports",
      undefined,
      new Error("The orders report has no amazon-order-id column."),
      {
        fail: true,
      },
    );
    expect(screen.getByText("The orders report has no amazon-order-id column.")).toBeTruthy();
    expect(view.onParsed).not.toHaveBeenCalled();
    expect(within(slotBox("orders")).getByText("o.txt")).toBeTruthy();
    expect(calculateButton().disabled).toBe(false);
  });

  test("an orders report of another listed month moves the picker and writes a note", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/june.txt");
    await answer(
      "preview_orders_file",
      "/d/june.txt",
      preview(3, { firstDate: "2026-06-01", lastDate: "2026-06-30", month: "2026-06" }),
    );
    expect(screen.getByLabelText("Which month?").value).toBe("2026-5");
    expect(
      screen.getByText(
        "Your orders report is for June 2026, so the month above now shows June 2026.",
      ),
    ).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Which month?"), { target: { value: "2026-8" } });
    expect(screen.queryByText(/Your orders report is for/)).toBeNull();
    expect(
      screen.getByText(
        "September's money is still arriving until 20 Oct 2026, so profit will read low today. Run it again after 20 Oct 2026.",
      ),
    ).toBeTruthy();
  });

  test("an orders report of the current month leaves the picker alone", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/oct.txt");
    await answer(
      "preview_orders_file",
      "/d/oct.txt",
      preview(3, { firstDate: "2026-10-01", lastDate: "2026-10-14", month: "2026-10" }),
    );
    expect(screen.getByLabelText("Which month?").value).toBe("2026-7");
    expect(screen.queryByText(/Your orders report is for/)).toBeNull();
  });

  test("coming back through Change marketplace and choosing again empties the slots", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/o.txt");
    await answer("preview_orders_file", "/d/o.txt", preview(5));
    fireEvent.click(button("Change marketplace"));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Which marketplace?");
    fireEvent.click(screen.getByRole("button", { name: /^Amazon/ }));
    expect(within(slotBox("orders")).queryByText("o.txt")).toBeNull();
    expect(screen.getByText("Still needed: orders report, transaction report")).toBeTruthy();
  });

  test("a file removed before its preview arrives stays removed", async () => {
    const view = renderScreen();
    await openAmazon(view);
    await browseInto("orders", "/d/o.txt");
    fireEvent.click(button("Remove o.txt"));
    await answer("preview_orders_file", "/d/o.txt", preview(5));
    expect(within(slotBox("orders")).queryByText("o.txt")).toBeNull();
    expect(
      within(slotBox("orders")).getByText("Click to browse, or drag a file here"),
    ).toBeTruthy();
  });
});

describe("drag and drop", () => {
  const place = (id, left, top, right, bottom) => {
    slotBox(id).getBoundingClientRect = () => ({ left, top, right, bottom });
  };
  const drag = (payload) => act(async () => dragHandler({ event: "drag-drop", id: 1, payload }));

  test("drops land on the slot under the pointer, by extension", async () => {
    window.devicePixelRatio = 2;
    const view = renderScreen();
    await drag({ type: "drop", paths: ["/d/o.txt"], position: { x: 10, y: 10 } });
    await openAmazon(view);
    place("orders", 0, 0, 400, 200);
    place("transactions", 0, 220, 400, 420);

    await drag({ type: "over", position: { x: 100, y: 500 } });
    expect(slotBox("transactions").firstChild.className).toContain("border-neutral-500");
    await drag({ type: "leave" });
    expect(slotBox("transactions").firstChild.className).not.toContain("border-neutral-500");

    await drag({ type: "drop", paths: ["/d/a.txt"], position: { x: 100, y: 500 } });
    expect(
      screen.getByText("That file isn't .csv — check the box you dropped it on."),
    ).toBeTruthy();

    // Exactly on the bottom-right corner of the orders box (800, 400 physical = 400, 200 CSS).
    await drag({ type: "drop", paths: ["/d/a.csv", "/d/o.txt"], position: { x: 800, y: 400 } });
    expect(screen.queryByText(/That file isn't/)).toBeNull();
    expect(within(slotBox("orders")).getByText("o.txt")).toBeTruthy();

    await drag({
      type: "drop",
      paths: ["/d/t1.csv", "/d/t2.csv", "/d/t3.csv"],
      position: { x: 100, y: 500 },
    });
    expect(within(slotBox("transactions")).getByText("t1.csv")).toBeTruthy();
    expect(within(slotBox("transactions")).queryByText("t2.csv")).toBeNull();

    await drag({ type: "drop", paths: ["/d/x.csv"], position: { x: 2000, y: 2000 } });
    expect(screen.queryByText(/That file isn't/)).toBeNull();
    expect(pending.map((p) => [p.command, p.args.path])).toEqual([
      ["preview_orders_file", "/d/o.txt"],
      ["preview_transactions_file", "/d/t1.csv"],
    ]);
    view.unmount();
    expect(unlisten).toHaveBeenCalledTimes(1);
    window.devicePixelRatio = 1;
  });

  test("a drop on the page of a marketplace that is not available is ignored", async () => {
    window.devicePixelRatio = 1;
    renderScreen({ marketplace: "flipkart" });
    fireEvent.click(screen.getByRole("button", { name: /^Flipkart/ }));
    await drag({ type: "drop", paths: ["/d/s.xlsx"], position: { x: 1, y: 1 } });
    expect(pending).toEqual([]);
    expect(screen.queryByText(/That file isn't/)).toBeNull();
  });

  test("without drag and drop the screen still works and says why in the console", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    listen.mockImplementation(() => Promise.reject("The desktop program is not available."));
    renderScreen();
    await act(async () => {});
    expect(log).toHaveBeenCalledWith(
      "Drag and drop unavailable:",
      "The desktop program is not available.",
    );
  });
});
