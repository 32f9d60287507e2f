import { beforeEach, describe, expect, test, vi } from "vitest";

vi.mock("./host.js", () => ({ invoke: vi.fn() }));

let invoke;
let db;

beforeEach(async () => {
  vi.resetModules();
  ({ invoke } = await import("./host.js"));
  invoke.mockReset();
  db = await import("./database.js");
});

const loads = () => invoke.mock.calls.filter(([command]) => command === "plugin:sql|load");

const NEWER =
  "This copy of the app is older than the data saved on this computer: your cost prices and " +
  "saved reports were written by a newer version. Install the latest version to open them. ";

describe("openDatabase", () => {
  test("calls issued together share one load", async () => {
    invoke.mockImplementation(async (command) =>
      command === "plugin:sql|load" ? "sqlite:sku_costs.db" : [],
    );
    await Promise.all([db.listWorkspaces(), db.listSkuCosts(1), db.openDatabase()]);
    expect(loads()).toEqual([["plugin:sql|load", { db: "sqlite:sku_costs.db" }]]);
    expect(invoke).toHaveBeenCalledWith("plugin:sql|select", {
      db: "sqlite:sku_costs.db",
      query: expect.stringContaining("FROM workspaces WHERE archived = 0 ORDER BY id ASC"),
      values: [],
    });
  });

  test.each([
    [
      "migration 6 was previously applied but is missing in the resolved migrations",
      NEWER + "(migration 6 was previously applied but is missing in the resolved migrations)",
    ],
    [
      "error returned from database: VersionMissing(6)",
      NEWER + "(error returned from database: VersionMissing(6))",
    ],
    [
      "MIGRATION 7 WAS PREVIOUSLY APPLIED BUT IS MISSING IN THE RESOLVED MIGRATIONS",
      NEWER + "(MIGRATION 7 WAS PREVIOUSLY APPLIED BUT IS MISSING IN THE RESOLVED MIGRATIONS)",
    ],
    [
      "migration 3 was previously applied but has been modified",
      "Could not open the local database: migration 3 was previously applied but has been modified",
    ],
    [
      new Error("unable to open database file"),
      "Could not open the local database: unable to open database file",
    ],
  ])(
    "a load failing with %j answers %j and the next call loads again",
    async (failure, message) => {
      invoke.mockRejectedValue(failure);
      const calls = [db.listWorkspaces(), db.listSavedReports(1)];
      for (const call of calls) await expect(call).rejects.toThrow(message);
      expect(loads()).toHaveLength(1);

      invoke.mockImplementation(async (command) =>
        command === "plugin:sql|load" ? "sqlite:sku_costs.db" : [],
      );
      await expect(db.listWorkspaces()).resolves.toEqual([]);
      expect(loads()).toHaveLength(2);
    },
  );

  test("the failure is an error object carrying the whole text", async () => {
    invoke.mockRejectedValue("disk I/O error");
    const failure = await db.openDatabase().catch((e) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toBe("Could not open the local database: disk I/O error");
  });

  test("a failed statement rejects with the plugin's text and keeps the open database", async () => {
    invoke.mockImplementation(async (command) => {
      if (command === "plugin:sql|load") return "sqlite:sku_costs.db";
      throw "FOREIGN KEY constraint failed";
    });
    await expect(
      db.saveSkuCost(99, "A-1", { cost_price: 1, gst_percent: 0, packing_cost: 0, other_cost: 0 }),
    ).rejects.toBe("FOREIGN KEY constraint failed");
    await expect(db.listSkuCosts(99)).rejects.toBe("FOREIGN KEY constraint failed");
    expect(loads()).toHaveLength(1);
  });
});

describe("loadSavedReport", () => {
  const answer = (rows) =>
    invoke.mockImplementation(async (command) =>
      command === "plugin:sql|load" ? "sqlite:sku_costs.db" : rows,
    );

  test("splits the row into its meta and the parsed payload", async () => {
    answer([
      {
        id: 4,
        marketplace: "amazon",
        period_key: "2026-08",
        label: "August 2026",
        payload: '{"ordersProcessed":3}',
        saved_at: "2026-09-01T10:00:00Z",
      },
    ]);
    expect(await db.loadSavedReport(1, 4)).toStrictEqual({
      meta: {
        id: 4,
        marketplace: "amazon",
        period_key: "2026-08",
        label: "August 2026",
        saved_at: "2026-09-01T10:00:00Z",
      },
      report: { ordersProcessed: 3 },
    });
  });

  test.each([["{not json"], [""]])(
    "a payload %j that is not JSON answers null, also for the latest report",
    async (payload) => {
      answer([
        { id: 4, marketplace: "amazon", period_key: "x", label: "x", payload, saved_at: "" },
      ]);
      expect(await db.loadSavedReport(1, 4)).toBeNull();
      expect(await db.loadLatestReport(1)).toBeNull();
    },
  );
});
