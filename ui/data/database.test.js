import { beforeEach, describe, expect, test, vi } from "vitest";

vi.mock("./host.js", () => ({
  invoke: vi.fn(),
  jsonText: (value) => ({ verbatim: JSON.stringify(value) }),
}));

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
    "a payload %j that is not JSON answers its row without a report, also for the latest report",
    async (payload) => {
      answer([
        { id: 4, marketplace: "amazon", period_key: "x", label: "x", payload, saved_at: "" },
      ]);
      const unreadable = {
        meta: { id: 4, marketplace: "amazon", period_key: "x", label: "x", saved_at: "" },
        report: undefined,
      };
      expect(await db.loadSavedReport(1, 4)).toStrictEqual(unreadable);
      expect(await db.loadLatestReport(1)).toStrictEqual(unreadable);
    },
  );
});

describe("statements", () => {
  const flat = (query) => query.replace(/\s+/g, " ").trim();
  const sent = () =>
    invoke.mock.calls
      .filter(([command]) => command !== "plugin:sql|load")
      .map(([command, { db: key, query, values }]) => [command, key, flat(query), values]);
  const rowsFor = (query) => {
    if (query.startsWith("SELECT id FROM reports")) return [{ id: 3 }];
    return [];
  };
  const cost = { cost_price: 100, gst_percent: 18, packing_cost: 5, other_cost: 2 };
  const report = { ordersMonth: "2026-08", skuBreakdown: [{ sku: "MUG—BLUE" }] };
  const DB = "sqlite:sku_costs.db";
  const REPORT_ROW =
    "SELECT id, marketplace, period_key, label, payload, saved_at FROM reports WHERE id = $1 AND workspace_id = $2";

  test.each([
    [
      "saveSkuCost",
      () => db.saveSkuCost(2, "A-1", cost),
      [
        [
          "plugin:sql|execute",
          "INSERT INTO sku_costs (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at) VALUES ($1, $2, $3, $4, $5, $6, datetime('now')) ON CONFLICT(workspace_id, sku) DO UPDATE SET cost_price = $3, gst_percent = $4, packing_cost = $5, other_cost = $6, updated_at = datetime('now')",
          [2, "A-1", 100, 18, 5, 2],
        ],
      ],
    ],
    [
      "listSkuCosts",
      () => db.listSkuCosts(2),
      [
        [
          "plugin:sql|select",
          "SELECT sku, cost_price, gst_percent, packing_cost, other_cost, updated_at FROM sku_costs WHERE workspace_id = $1 ORDER BY sku ASC",
          [2],
        ],
      ],
    ],
    [
      "saveReport",
      () => db.saveReport(2, "amazon", "2026-08", "August 2026", report),
      [
        [
          "plugin:sql|execute",
          "INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at) VALUES ($1, $2, $3, $4, $5, strftime('%Y-%m-%dT%H:%M:%SZ', 'now')) ON CONFLICT(workspace_id, marketplace, period_key) DO UPDATE SET label = $4, payload = $5, saved_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')",
          [2, "amazon", "2026-08", "August 2026", { verbatim: JSON.stringify(report) }],
        ],
      ],
    ],
    [
      "listSavedReports",
      () => db.listSavedReports(2),
      [
        [
          "plugin:sql|select",
          "SELECT id, marketplace, period_key, label, saved_at FROM reports WHERE workspace_id = $1 ORDER BY saved_at DESC",
          [2],
        ],
      ],
    ],
    [
      "loadSavedReport",
      () => db.loadSavedReport(2, 3),
      [["plugin:sql|select", REPORT_ROW, [3, 2]]],
    ],
    [
      "loadLatestReport",
      () => db.loadLatestReport(2),
      [
        [
          "plugin:sql|select",
          "SELECT id FROM reports WHERE workspace_id = $1 ORDER BY saved_at DESC LIMIT 1",
          [2],
        ],
        ["plugin:sql|select", REPORT_ROW, [3, 2]],
      ],
    ],
    [
      "deleteSavedReport",
      () => db.deleteSavedReport(2, 3),
      [["plugin:sql|execute", "DELETE FROM reports WHERE id = $1 AND workspace_id = $2", [3, 2]]],
    ],
    [
      "listWorkspaces",
      () => db.listWorkspaces(),
      [
        [
          "plugin:sql|select",
          "SELECT id, name, gstin, created_at, archived FROM workspaces WHERE archived = 0 ORDER BY id ASC",
          [],
        ],
      ],
    ],
    [
      "addWorkspace with a GSTIN",
      () => db.addWorkspace("Alpha", "29ABCDE1234F1Z5"),
      [
        [
          "plugin:sql|select",
          "SELECT id, name, archived FROM workspaces WHERE gstin = $1",
          ["29ABCDE1234F1Z5"],
        ],
        [
          "plugin:sql|execute",
          "INSERT INTO workspaces (name, gstin, created_at) VALUES ($1, $2, datetime('now'))",
          ["Alpha", "29ABCDE1234F1Z5"],
        ],
      ],
    ],
    [
      "addWorkspace without a GSTIN",
      () => db.addWorkspace("Beta", null),
      [
        [
          "plugin:sql|execute",
          "INSERT INTO workspaces (name, gstin, created_at) VALUES ($1, $2, datetime('now'))",
          ["Beta", null],
        ],
      ],
    ],
    [
      "updateWorkspace with a GSTIN",
      () => db.updateWorkspace(4, "Alpha", "29ABCDE1234F1Z5"),
      [
        [
          "plugin:sql|select",
          "SELECT name FROM workspaces WHERE gstin = $1 AND id <> $2",
          ["29ABCDE1234F1Z5", 4],
        ],
        [
          "plugin:sql|execute",
          "UPDATE workspaces SET name = $1, gstin = $2 WHERE id = $3",
          ["Alpha", "29ABCDE1234F1Z5", 4],
        ],
      ],
    ],
    [
      "updateWorkspace without a GSTIN",
      () => db.updateWorkspace(4, "Alpha", null),
      [
        [
          "plugin:sql|execute",
          "UPDATE workspaces SET name = $1, gstin = $2 WHERE id = $3",
          ["Alpha", null, 4],
        ],
      ],
    ],
  ])("%s sends exactly its statements", async (_name, call, expected) => {
    invoke.mockImplementation(async (command, args) => {
      if (command === "plugin:sql|load") return DB;
      return command === "plugin:sql|select" ? rowsFor(flat(args.query)) : [1, 1];
    });
    await call();
    expect(sent()).toEqual(
      expected.map(([command, query, values]) => [command, DB, query, values]),
    );
  });

  test("addWorkspace answers the row id of its own insert", async () => {
    invoke.mockImplementation(async (command) => {
      if (command === "plugin:sql|load") return DB;
      return command === "plugin:sql|select" ? [] : [1, 12];
    });
    expect(await db.addWorkspace("Gamma", null)).toBe(12);
  });
});
