import { beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import App from "./App.jsx";
import { makeReport, skuRow } from "../dashboard/testReport.js";

const db = vi.hoisted(() => ({
  listWorkspaces: vi.fn(),
  listSkuCosts: vi.fn(),
  listSavedReports: vi.fn(),
  loadLatestReport: vi.fn(),
  loadSavedReport: vi.fn(),
  readOnlyNotice: vi.fn(),
  saveReport: vi.fn(),
  saveSkuCost: vi.fn(),
  addWorkspace: vi.fn(),
  updateWorkspace: vi.fn(),
}));
const commands = vi.hoisted(() => ({ parseSampleReports: vi.fn() }));
const host = vi.hoisted(() => ({ invoke: vi.fn(), channel: vi.fn(), isInApp: () => true }));
const seen = vi.hoisted(() => ({}));

vi.mock("../data/database.js", () => db);
vi.mock("../data/commands.js", async (importOriginal) => ({
  ...(await importOriginal()),
  ...commands,
}));
vi.mock("../data/host.js", () => host);
vi.mock("../upload/UploadScreen.jsx", () => ({
  UploadScreen: (props) => {
    seen.upload = props;
    return <p>upload view</p>;
  },
}));
vi.mock("../dashboard/Dashboard.jsx", () => ({
  Dashboard: (props) => {
    seen.dashboard = props;
    if (props.report.broken)
      throw new TypeError("Cannot read properties of undefined (reading 'length')");
    return (
      <h1 ref={props.headingRef} tabIndex={-1}>
        dashboard of {props.report.ordersMonth}
      </h1>
    );
  },
}));
vi.mock("../dashboard/DemoReportView.jsx", () => ({
  DemoReportView: (props) => {
    seen.demo = props;
    return <p>demo of {props.report.ordersMonth}</p>;
  },
}));

const ONE = { id: 1, name: "Tarnavi Traders", gstin: null, created_at: "", archived: 0 };
const TWO = { id: 2, name: "Kaveri Home", gstin: "24ABKXT4821Q1ZK", created_at: "", archived: 0 };
const SEVEN = { id: 7, name: "Seven Stores", gstin: null, created_at: "", archived: 0 };
const REPORT = makeReport({
  ordersDateRange: { start: "2026-08-01", end: "2026-08-31" },
  otherCharges: { lines: [], total: 0 },
  fees: { lines: [], total: 0 },
  skuBreakdown: [skuRow("KT-STEEL-1L", { productName: "Steel bottle", asin: "B0A", unitsSold: 3 })],
});
const COST = {
  sku: "KT-STEEL-1L",
  cost_price: 100,
  gst_percent: 0,
  packing_cost: 0,
  other_cost: 0,
};

function setSystemDark(dark) {
  window.matchMedia = vi.fn().mockReturnValue({ matches: dark });
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
  for (const key of Object.keys(seen)) delete seen[key];
  setSystemDark(false);
  db.listWorkspaces.mockResolvedValue([ONE]);
  db.listSkuCosts.mockResolvedValue([]);
  db.listSavedReports.mockResolvedValue([]);
  db.loadLatestReport.mockResolvedValue(null);
  db.loadSavedReport.mockResolvedValue(null);
  db.readOnlyNotice.mockResolvedValue(null);
  db.saveReport.mockResolvedValue(undefined);
  host.invoke.mockImplementation(async (command) =>
    command === "plugin:app|version" ? "3.10.1" : null,
  );
});

async function start() {
  const view = render(<App />);
  await act(async () => {});
  return view;
}

const nav = (name) => fireEvent.click(screen.getByRole("button", { name }));

describe("restoring at start", () => {
  test.each([
    [null, 1],
    ["0", 1],
    ["-3", 1],
    ["2.5", 1],
    ["abc", 1],
    ["7", 7],
  ])("a stored account id of %j restores account %j", async (stored, id) => {
    if (stored !== null) localStorage.setItem("activeWorkspaceId", stored);
    db.listWorkspaces.mockResolvedValue([ONE, SEVEN]);
    await start();
    expect(db.listSkuCosts.mock.calls).toEqual([[id]]);
    expect(db.listSavedReports.mock.calls).toEqual([[id]]);
    expect(db.loadLatestReport.mock.calls).toEqual([[id]]);
    expect(localStorage.getItem("activeWorkspaceId")).toBe(String(id));
    expect(screen.getByText("upload view")).not.toBeNull();
  });

  test("a stored id that is not listed moves to the first listed account and restores it", async () => {
    localStorage.setItem("activeWorkspaceId", "9");
    db.listWorkspaces.mockResolvedValue([TWO, SEVEN]);
    await start();
    expect(localStorage.getItem("activeWorkspaceId")).toBe("2");
    expect(db.listSkuCosts.mock.calls).toEqual([[2]]);
    expect(seen.upload.workspaceId).toBe(2);
  });

  test("only the page background shows until the restore ends", async () => {
    let answer;
    db.listWorkspaces.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { container } = render(<App />);
    expect(container.textContent).toBe("");
    await act(async () => answer([ONE]));
    expect(screen.getByText("Zentally")).not.toBeNull();
    expect(screen.getByText("Version 3.10.1")).not.toBeNull();
  });

  test("the latest saved report is upgraded and becomes the dashboard's", async () => {
    const { otherCharges: _, ...oldShape } = REPORT;
    db.loadLatestReport.mockResolvedValue({
      meta: { id: 3, marketplace: "amazon" },
      report: oldShape,
    });
    await start();
    expect(screen.getByText("upload view")).not.toBeNull();
    nav("Dashboard");
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();
    expect(seen.dashboard.report.staleModel).toBe(true);
    expect(seen.dashboard.marketplace).toBe("amazon");
  });

  test("the shell shows while the latest saved report is still being read", async () => {
    let answer;
    db.loadLatestReport.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    await start();
    expect(screen.getByText("upload view")).not.toBeNull();
    await act(async () => answer({ meta: { id: 3, marketplace: "amazon" }, report: REPORT }));
    nav("Dashboard");
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();
  });

  test("a month calculated before the saved one is read stays on show", async () => {
    let answer;
    db.loadLatestReport.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    await start();
    await act(() => seen.upload.onParsed({ ...REPORT, ordersMonth: "2026-09" }));
    await act(async () => answer({ meta: { id: 3, marketplace: "amazon" }, report: REPORT }));
    await act(async () => nav("Skip for now"));
    expect(screen.getByText("dashboard of 2026-09")).not.toBeNull();
  });

  test("without a saved report the dashboard shows its empty state", async () => {
    await start();
    nav("Dashboard");
    expect(screen.getByText("No report loaded yet")).not.toBeNull();
    expect(screen.getByText("Upload your reports first to see the dashboard.")).not.toBeNull();
    nav("Go to Upload Reports");
    expect(screen.getByText("upload view")).not.toBeNull();
  });

  test("a database that cannot be opened leaves the shell usable with the data banner", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("Could not open the local database: disk full");
    db.listWorkspaces.mockRejectedValue(failure);
    await start();
    expect(screen.getByRole("alert").textContent).toBe(
      "Saved data is unavailable. Reports still parse and the figures below are correct, but cost " +
        "prices will not be remembered. Could not open the local database: disk full",
    );
    expect(log).toHaveBeenCalledWith("Could not restore the last session:", failure);
    expect(db.listSkuCosts).not.toHaveBeenCalled();
    expect(screen.getByText("upload view")).not.toBeNull();
    expect(screen.queryByText("Add seller account")).toBeNull();
  });
});

describe("a data folder that cannot be written", () => {
  const READ_ONLY =
    "The data folder /home/seller/.local/share/com.zentally.app is read-only, so nothing can be " +
    "saved. To save again, make the folder and the files in it writable, then restart the app.";

  test("shows the saved data under the banner's sentence, and a refused save adds nothing to it", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    db.readOnlyNotice.mockResolvedValue(READ_ONLY);
    db.listSkuCosts.mockResolvedValue([COST]);
    db.loadLatestReport.mockResolvedValue({
      meta: { id: 4, marketplace: "amazon", period_key: "2026-08", label: "August 2026" },
      report: REPORT,
    });
    await start();
    expect(screen.getByRole("alert").textContent).toBe(READ_ONLY);
    nav("Dashboard");
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();
    expect(seen.dashboard.skuCosts).toEqual([COST]);

    db.saveReport.mockRejectedValue(READ_ONLY);
    nav("Upload reports");
    await act(() => seen.upload.onParsed(REPORT));
    expect(log).toHaveBeenCalledWith("Could not reach the local database:", READ_ONLY);
    expect(screen.getAllByRole("alert").map((e) => e.textContent)).toEqual([READ_ONLY]);
    expect(screen.getByText("Enter SKU cost prices")).not.toBeNull();
  });

  test("a writable one shows no banner", async () => {
    await start();
    expect(db.readOnlyNotice).toHaveBeenCalled();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("a fresh calculation", () => {
  test("is saved under its period, then the cost dialog opens; finishing it shows the dashboard", async () => {
    db.listSkuCosts.mockResolvedValueOnce([]).mockResolvedValue([COST]);
    await start();
    await act(() => seen.upload.onParsed(REPORT));
    expect(db.saveReport.mock.calls).toEqual([[1, "amazon", "2026-08", "August 2026", REPORT]]);
    expect(screen.getByText("Enter SKU cost prices")).not.toBeNull();
    expect(screen.getByText("upload view")).not.toBeNull();
    expect(screen.getByLabelText("Cost price of KT-STEEL-1L").value).toBe("100");
    await act(async () => nav("Skip for now"));
    expect(screen.queryByText("Enter SKU cost prices")).toBeNull();
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();
    expect(seen.dashboard.skuCosts).toEqual([COST]);
  });

  test("whose save fails still shows the report, the data banner and the cost dialog", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    db.saveReport.mockRejectedValue("database is locked");
    await start();
    await act(() => seen.upload.onParsed(REPORT));
    expect(log).toHaveBeenCalledWith("Could not reach the local database:", "database is locked");
    expect(screen.getByRole("alert").textContent).toContain(
      "cost prices will not be remembered. database is locked",
    );
    expect(screen.getByText("Enter SKU cost prices")).not.toBeNull();
    db.listSkuCosts.mockRejectedValue("database is locked");
    await act(async () => nav("Skip for now"));
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();

    db.saveReport.mockResolvedValue(undefined);
    db.listSkuCosts.mockResolvedValue([]);
    await act(() => seen.upload.onParsed(REPORT));
    expect(screen.queryByText(/Saved data is unavailable/)).toBeNull();
  });

  test("a new report empties the dashboard and goes back to upload", async () => {
    await start();
    await act(() => seen.upload.onParsed(REPORT));
    await act(async () => nav("Skip for now"));
    act(() => seen.dashboard.onNewReport());
    expect(screen.getByText("upload view")).not.toBeNull();
    nav("Dashboard");
    expect(screen.getByText("No report loaded yet")).not.toBeNull();
  });
});

describe("saved reports", () => {
  test("opening one shows it on the dashboard with its marketplace", async () => {
    db.loadSavedReport.mockResolvedValue({
      meta: { id: 4, marketplace: "flipkart" },
      report: { ...REPORT, marketplace: "flipkart" },
    });
    await start();
    await act(() => seen.upload.onOpenSaved(4));
    expect(db.loadSavedReport.mock.calls).toEqual([[1, 4]]);
    expect(seen.dashboard.marketplace).toBe("flipkart");
    nav("Upload reports");
    expect(seen.upload.marketplace).toBe("flipkart");
  });

  test("one that can no longer be read only reloads the list", async () => {
    await start();
    db.listSavedReports.mockClear();
    await act(() => seen.upload.onOpenSaved(4));
    expect(db.listSavedReports.mock.calls).toEqual([[1]]);
    expect(screen.getByText("upload view")).not.toBeNull();
  });

  test("one whose load fails says so in the data banner", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    db.loadSavedReport.mockRejectedValue(new Error("Could not open the local database: gone"));
    await start();
    await act(() => seen.upload.onOpenSaved(4));
    expect(screen.getByRole("alert").textContent).toContain(
      "Could not open the local database: gone",
    );
  });
});

describe("a damaged saved month", () => {
  const DAMAGED =
    "This saved month is damaged and cannot be shown. Calculate it again from its two reports.";
  const META = {
    id: 5,
    marketplace: "amazon",
    period_key: "2026-07",
    label: "July 2026",
    saved_at: "2026-08-21T10:00:00Z",
  };
  const broken = { ...REPORT, orderCounts: { ...REPORT.orderCounts, total: "12" } };

  test("restored at start is named on the dashboard without a figure; the sidebar works", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    db.loadLatestReport.mockResolvedValue({ meta: META, report: broken });
    await start();
    expect(screen.getByText("upload view")).not.toBeNull();
    nav("Dashboard");
    expect(screen.getByRole("alert").textContent).toBe(DAMAGED);
    expect(screen.getByRole("heading").textContent).toBe("July 2026");
    expect(screen.getByText("Amazon · saved 21 Aug 2026")).not.toBeNull();
    expect(seen.dashboard).toBeUndefined();
    expect(log).toHaveBeenCalledWith("Saved month 5 cannot be shown: orderCounts.total");
    nav("SKU costs");
    expect(screen.getByText("SKU cost manager")).not.toBeNull();
    expect(screen.queryByText("Net sales")).toBeNull();
    nav("Dashboard");
    nav("Go to Upload reports");
    expect(screen.getByText("upload view")).not.toBeNull();
  });

  test.each([
    ["a payload that is not JSON", undefined],
    ["a payload that is no record", [1, 2]],
    ["an amount beyond any month", { ...REPORT, adSpend: 1.7e15 }],
  ])(
    "opened from the list with %s shows the message in place of the one on show",
    async (_, report) => {
      vi.spyOn(console, "error").mockImplementation(() => {});
      db.loadSavedReport.mockResolvedValue({ meta: META, report });
      await start();
      await act(() => seen.upload.onParsed(REPORT));
      await act(async () => nav("Skip for now"));
      expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();
      db.listSavedReports.mockClear();
      nav("Upload reports");
      await act(() => seen.upload.onOpenSaved(5));
      expect(screen.getByRole("alert").textContent).toBe(DAMAGED);
      expect(screen.queryByText("dashboard of 2026-08")).toBeNull();
      expect(db.listSavedReports).not.toHaveBeenCalled();
    },
  );

  test("gives way to the next month opened, calculated or cleared", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    db.loadSavedReport
      .mockResolvedValueOnce({ meta: META, report: broken })
      .mockResolvedValueOnce({ meta: { ...META, id: 6 }, report: REPORT })
      .mockResolvedValueOnce({ meta: META, report: broken });
    await start();
    await act(() => seen.upload.onOpenSaved(5));
    await act(() => seen.upload.onOpenSaved(6));
    expect(screen.getByText("dashboard of 2026-08")).not.toBeNull();

    await act(() => seen.upload.onOpenSaved(5));
    nav("Upload reports");
    await act(() => seen.upload.onParsed({ ...REPORT, ordersMonth: "2026-09" }));
    await act(async () => nav("Skip for now"));
    expect(screen.getByText("dashboard of 2026-09")).not.toBeNull();
    act(() => seen.dashboard.onNewReport());
    nav("Dashboard");
    expect(screen.getByText("No report loaded yet")).not.toBeNull();
  });
});

describe("a view that fails", () => {
  test("gives way to a message while the sidebar works; the message leads back to upload", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    db.loadLatestReport.mockResolvedValue({
      meta: { id: 3, marketplace: "amazon" },
      report: { ...REPORT, broken: true },
    });
    await start();
    nav("Dashboard");
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("This page could not be shown");
    expect(alert.textContent).toContain("Cannot read properties of undefined (reading 'length')");
    expect(log).toHaveBeenCalledWith("Could not show this view:", expect.any(TypeError));
    expect(screen.getByText("Zentally")).not.toBeNull();

    nav("SKU costs");
    expect(screen.getByText("SKU cost manager")).not.toBeNull();
    nav("Dashboard");
    expect(screen.getByText("This page could not be shown")).not.toBeNull();
    nav("Go to Upload reports");
    expect(screen.getByText("upload view")).not.toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("a reload that fails", () => {
  // Each asks for the list again the way its view does.
  const reloads = {
    "saved reports": () => act(() => seen.upload.onSavedReportsChanged()),
    "SKU costs": async () => {
      await act(() => seen.upload.onParsed(REPORT));
      await act(async () => nav("Skip for now"));
      nav("Upload reports");
    },
  };

  test.each([
    ["saved reports", db.listSavedReports],
    ["SKU costs", db.listSkuCosts],
  ])(
    "of the %s says so apart from the data banner, until the next reload succeeds",
    async (what, list) => {
      vi.spyOn(console, "error").mockImplementation(() => {});
      await start();
      // The reload after the save of a parse goes first.
      if (what === "SKU costs") list.mockResolvedValueOnce([]);
      list.mockRejectedValueOnce("database is locked");
      await reloads[what]();
      expect(screen.getByRole("alert").textContent).toBe(
        `Could not refresh the ${what}: database is locked`,
      );
      await reloads[what]();
      expect(screen.queryByRole("alert")).toBeNull();
    },
  );

  test("leaves the data banner of a broken database as it is", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    db.loadLatestReport.mockRejectedValue(new Error("Could not open the local database: gone"));
    await start();
    db.listSavedReports.mockRejectedValueOnce("database is locked");
    await act(() => seen.upload.onSavedReportsChanged());
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([
      "Saved data is unavailable. Reports still parse and the figures below are correct, but cost " +
        "prices will not be remembered. Could not open the local database: gone",
      "Could not refresh the saved reports: database is locked",
    ]);
    await act(() => seen.upload.onSavedReportsChanged());
    expect(screen.getByRole("alert").textContent).toContain("Could not open the local database");
  });
});

describe("dialogs", () => {
  test("the cost dialog leaves the shell inert and takes the focus until it closes", async () => {
    await start();
    const sidebarButton = screen.getByRole("button", { name: "SKU costs" });
    await act(() => seen.upload.onParsed(REPORT));
    const dialog = screen.getByRole("dialog", { name: "Enter SKU cost prices" });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(sidebarButton.closest("[inert]")).not.toBeNull();
    expect(screen.getByText("upload view").closest("[inert]")).not.toBeNull();
    await act(async () => nav("Skip for now"));
    expect(screen.getByRole("button", { name: "SKU costs" }).closest("[inert]")).toBeNull();
  });

  // The button that opened the dialog is gone once the dashboard replaces the upload view, and
  // the dialog's own buttons go with it: focus lands on the dashboard's heading either way.
  test.each([
    ["Save & view dashboard", "a calculation"],
    ["Skip for now", "a calculation"],
    ["Save & view dashboard", "Edit SKU costs"],
  ])("%s after %s puts the focus on the dashboard's heading", async (button, opened) => {
    db.saveSkuCost.mockResolvedValue(undefined);
    await start();
    await act(() => seen.upload.onParsed(REPORT));
    if (opened === "Edit SKU costs") {
      await act(async () => nav("Skip for now"));
      act(() => seen.dashboard.onEditSkuCosts());
    }
    fireEvent.change(screen.getByLabelText("Cost price of KT-STEEL-1L"), {
      target: { value: "120" },
    });
    await act(async () => nav(button));
    expect(screen.queryByText("Enter SKU cost prices")).toBeNull();
    expect(document.activeElement).toBe(
      screen.getByRole("heading", { name: "dashboard of 2026-08" }),
    );
  });

  test("the account dialog does the same and focuses its name field", async () => {
    db.listWorkspaces.mockResolvedValue([ONE, TWO]);
    await start();
    const switcher = screen.getByRole("button", { expanded: false, name: /Tarnavi Traders/ });
    fireEvent.click(switcher);
    nav("Add seller account");
    expect(document.activeElement).toBe(screen.getByLabelText("Name"));
    expect(switcher.closest("[inert]")).not.toBeNull();
    nav("Cancel");
    expect(switcher.closest("[inert]")).toBeNull();
    expect(document.activeElement).toBe(switcher);
  });
});

describe("seller accounts", () => {
  test("the account strip shows only with more than one account", async () => {
    await start();
    expect(screen.getByRole("main").textContent).toBe("upload view");
  });

  test("with two accounts the strip names the active one and its GSTIN", async () => {
    localStorage.setItem("activeWorkspaceId", "2");
    db.listWorkspaces.mockResolvedValue([ONE, TWO]);
    await start();
    const main = screen.getByRole("main");
    expect(main.textContent).toContain("Kaveri Home24ABKXT4821Q1ZK");
  });

  test("choosing the active account changes nothing; another empties the window until it is restored", async () => {
    db.listWorkspaces.mockResolvedValue([ONE, TWO]);
    await start();
    nav("SKU costs");
    fireEvent.click(screen.getByRole("button", { expanded: false, name: /Tarnavi Traders/ }));
    fireEvent.click(screen.getAllByRole("button", { name: /Tarnavi Traders/ })[1]);
    expect(screen.getByText("SKU cost manager")).not.toBeNull();
    expect(db.listSkuCosts).toHaveBeenCalledTimes(1);

    let answer;
    db.listWorkspaces.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    fireEvent.click(screen.getByRole("button", { expanded: false, name: /Tarnavi Traders/ }));
    fireEvent.click(screen.getByRole("button", { name: /^Kaveri Home/ }));
    expect(screen.queryByText("Zentally")).toBeNull();
    await act(async () => answer([ONE, TWO]));
    expect(screen.getByText("upload view")).not.toBeNull();
    expect(db.listSkuCosts.mock.calls).toEqual([[1], [2]]);
    expect(localStorage.getItem("activeWorkspaceId")).toBe("2");
  });

  test("saving an edit of an account that is not active switches to it", async () => {
    db.listWorkspaces.mockResolvedValue([ONE, TWO]);
    db.updateWorkspace.mockResolvedValue(undefined);
    await start();
    fireEvent.click(screen.getByRole("button", { expanded: false, name: /Tarnavi Traders/ }));
    fireEvent.click(screen.getByRole("button", { name: "Edit Kaveri Home" }));
    expect(screen.getByText("Edit seller account")).not.toBeNull();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Kaveri Home Goods" } });
    db.listWorkspaces.mockResolvedValue([ONE, { ...TWO, name: "Kaveri Home Goods" }]);
    await act(async () => nav("Save"));
    expect(db.updateWorkspace.mock.calls).toEqual([[2, "Kaveri Home Goods", "24ABKXT4821Q1ZK"]]);
    expect(screen.queryByText("Edit seller account")).toBeNull();
    expect(seen.upload.workspaceId).toBe(2);
    expect(screen.getByRole("main").textContent).toContain("Kaveri Home Goods");
  });

  test("a new account becomes the active one", async () => {
    db.addWorkspace.mockResolvedValue(5);
    await start();
    fireEvent.click(screen.getByRole("button", { expanded: false, name: /Tarnavi Traders/ }));
    nav("Add seller account");
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "New Co" } });
    db.listWorkspaces.mockResolvedValue([ONE, { ...ONE, id: 5, name: "New Co" }]);
    await act(async () => nav("Add account"));
    expect(db.addWorkspace.mock.calls).toEqual([["New Co", null]]);
    expect(seen.upload.workspaceId).toBe(5);
  });
});

describe("theme", () => {
  test("without a stored theme the system preference decides and is stored", async () => {
    setSystemDark(true);
    await start();
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("theme")).toBe("dark");
    nav("Light mode");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem("theme")).toBe("light");
    expect(screen.getByRole("button", { name: "Dark mode" })).not.toBeNull();
  });

  test("a stored theme wins over the system preference", async () => {
    setSystemDark(true);
    localStorage.setItem("theme", "light");
    await start();
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });
});

describe("the demo report", () => {
  test("replaces the shell until it is left", async () => {
    commands.parseSampleReports.mockResolvedValue({ ...REPORT, ordersMonth: "2026-07" });
    await start();
    await act(() => seen.upload.onOpenSample());
    expect(screen.getByText("demo of 2026-07")).not.toBeNull();
    expect(screen.queryByText("Zentally")).toBeNull();
    expect(db.saveReport).not.toHaveBeenCalled();
    act(() => seen.demo.onExit());
    expect(screen.getByText("upload view")).not.toBeNull();
  });

  test("a failure to open it is shown", async () => {
    commands.parseSampleReports.mockRejectedValue("Could not read the sample reports.");
    await start();
    await act(() => seen.upload.onOpenSample());
    expect(screen.getByRole("alert").textContent).toBe(
      "Could not open the demo report: Could not read the sample reports.",
    );
    expect(seen.upload.sampleLoading).toBe(false);
  });
});
