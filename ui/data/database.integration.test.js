import { chmodSync, existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import {
  headlessAvailable,
  headlessBinary,
  headlessRequired,
  installBridge,
  makeDataHome,
  removeBridge,
  removeDataHome,
  startHeadless,
} from "../test/headless.js";

const DB = "sqlite:sku_costs.db";
const SQLITE_TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/;
const SAVED_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;

if (!headlessAvailable && !headlessRequired) {
  console.warn(`Skipping the database integration tests: ${headlessBinary} is not built.`);
}

// One headless host with a data folder of its own, and a fresh copy of the data layer whose
// connection cache has never loaded. `prepare(dataHome)` runs first, before the host starts.
function useHost({ prepare, meetFileModes } = {}) {
  const ctx = {};
  beforeAll(async () => {
    ctx.dataHome = makeDataHome();
    if (prepare) await prepare(ctx.dataHome);
    ctx.host = startHeadless(ctx.dataHome, { meetFileModes });
    installBridge(ctx.host);
    vi.resetModules();
    ctx.db = await import("./database.js");
  });
  afterAll(async () => {
    removeBridge();
    if (ctx.host) expect(await ctx.host.close()).toBe(0);
    if (ctx.dataHome) removeDataHome(ctx.dataHome);
  });
  ctx.sql = (query, values = []) =>
    ctx.host.invoke("plugin:sql|execute", { db: DB, query, values });
  ctx.rows = (query, values = []) =>
    ctx.host.invoke("plugin:sql|select", { db: DB, query, values });
  ctx.loads = () => ctx.host.sent.filter((r) => r.cmd === "plugin:sql|load").length;
  return ctx;
}

const cost = (cost_price, gst_percent, packing_cost, other_cost) => ({
  cost_price,
  gst_percent,
  packing_cost,
  other_cost,
});

const report = (month, extra = {}) => ({
  marketplace: "amazon",
  ordersProcessed: 3,
  ordersMonth: month,
  ordersDateRange: { start: `${month}-01`, end: `${month}-28` },
  fees: {
    lines: [
      {
        key: "selling_fees",
        label: "Selling fees (referral + closing)",
        amount: 1234.5,
        ofWhich: false,
      },
    ],
    total: 1234.5,
  },
  otherCharges: { lines: [], total: 0 },
  skuBreakdown: [{ sku: "MUG—BLUE", title: "Mug ₹ offer", netProfit: null }],
  ...extra,
});

// The transaction report with the product sales of its first order row written as `cell`.
function withProductSales(csv, cell) {
  const lines = csv.split("\n");
  const fields = (line) => line.match(/"[^"]*"/g) ?? [];
  const header = lines.findIndex((line) => line.startsWith('"date/time"'));
  const column = fields(lines[header]).indexOf('"product sales"');
  const row = lines.findIndex((line, i) => i > header && fields(line)[2] === '"Order"');
  const cells = fields(lines[row]);
  cells[column] = `"${cell}"`;
  lines[row] = cells.join(",");
  return lines.join("\n");
}

describe.runIf(headlessAvailable || headlessRequired)(
  "the data layer against zentally-headless",
  () => {
    describe("a fresh database", () => {
      const ctx = useHost();

      test("the first calls, issued together, share one load that creates and migrates the file", async () => {
        const [workspaces, costs, reports] = await Promise.all([
          ctx.db.listWorkspaces(),
          ctx.db.listSkuCosts(1),
          ctx.db.listSavedReports(1),
        ]);
        expect(ctx.loads()).toBe(1);
        expect(existsSync(path.join(ctx.dataHome, "com.zentally.app", "sku_costs.db"))).toBe(true);
        expect(workspaces).toEqual([
          {
            id: 1,
            name: "My business",
            gstin: null,
            created_at: expect.stringMatching(SQLITE_TIME),
            archived: 0,
          },
        ]);
        expect(costs).toEqual([]);
        expect(reports).toEqual([]);
        expect(await ctx.db.loadLatestReport(1)).toBeNull();
        expect(await ctx.db.openDatabase()).toBe(DB);
        expect(ctx.loads()).toBe(1);
      });

      test("SKU costs are upserted and listed by SKU", async () => {
        await ctx.db.saveSkuCost(1, "b-2", cost(50, 5, 0, 0));
        await ctx.db.saveSkuCost(1, "A-1", cost(100, 18, 5, 2));
        await ctx.db.saveSkuCost(1, "B-2", cost(10, 0, 1.5, 0));
        await ctx.db.saveSkuCost(1, "b-2", cost(60, 12, 2, 1));
        const costs = await ctx.db.listSkuCosts(1);
        expect(costs.map(({ updated_at, ...rest }) => rest)).toEqual([
          { sku: "A-1", cost_price: 100, gst_percent: 18, packing_cost: 5, other_cost: 2 },
          { sku: "B-2", cost_price: 10, gst_percent: 0, packing_cost: 1.5, other_cost: 0 },
          { sku: "b-2", cost_price: 60, gst_percent: 12, packing_cost: 2, other_cost: 1 },
        ]);
        for (const row of costs) expect(row.updated_at).toMatch(SQLITE_TIME);
        expect(ctx.db.landedCost(costs[0])).toBe(125);
      });

      test("a saved report is replaced in place by a save of the same period", async () => {
        await ctx.db.saveReport(1, "amazon", "2026-08", "August 2026", report("2026-08"));
        const [first] = await ctx.db.listSavedReports(1);
        await ctx.db.saveReport(
          1,
          "amazon",
          "2026-08",
          "August 2026 (again)",
          report("2026-08", { ordersProcessed: 9 }),
        );

        const list = await ctx.db.listSavedReports(1);
        expect(list).toEqual([
          {
            id: first.id,
            marketplace: "amazon",
            period_key: "2026-08",
            label: "August 2026 (again)",
            saved_at: expect.stringMatching(SAVED_TIME),
          },
        ]);
        const loaded = await ctx.db.loadSavedReport(1, first.id);
        expect(loaded).toEqual({
          meta: list[0],
          report: report("2026-08", { ordersProcessed: 9 }),
        });
        expect(loaded.report.skuBreakdown[0].sku).toBe("MUG—BLUE");

        // Another marketplace or period is another snapshot.
        await ctx.db.saveReport(
          1,
          "flipkart",
          "2026-08",
          "August 2026",
          report("2026-08", { marketplace: "flipkart" }),
        );
        await ctx.db.saveReport(1, "amazon", "unknown", "—", report("2026-07"));
        expect(await ctx.db.listSavedReports(1)).toHaveLength(3);
      });

      test("the newest snapshot is listed first and loaded as the latest", async () => {
        const ids = Object.fromEntries(
          (await ctx.db.listSavedReports(1)).map((r) => [`${r.marketplace} ${r.period_key}`, r.id]),
        );
        const times = [
          [ids["amazon 2026-08"], "2026-09-01T10:00:00Z"],
          [ids["flipkart 2026-08"], "2026-09-03T10:00:00Z"],
          [ids["amazon unknown"], "2026-09-02T10:00:00Z"],
        ];
        for (const [id, time] of times)
          await ctx.sql("UPDATE reports SET saved_at = $1 WHERE id = $2", [time, id]);
        expect((await ctx.db.listSavedReports(1)).map((r) => r.id)).toEqual([
          ids["flipkart 2026-08"],
          ids["amazon unknown"],
          ids["amazon 2026-08"],
        ]);
        expect((await ctx.db.loadLatestReport(1)).meta.id).toBe(ids["flipkart 2026-08"]);

        // An unreadable newest payload gives its row without a report; no older snapshot is tried.
        await ctx.sql("UPDATE reports SET payload = $1 WHERE id = $2", [
          "{not json",
          ids["flipkart 2026-08"],
        ]);
        const unreadable = {
          meta: expect.objectContaining({ id: ids["flipkart 2026-08"], label: "August 2026" }),
          report: undefined,
        };
        expect(await ctx.db.loadSavedReport(1, ids["flipkart 2026-08"])).toStrictEqual(unreadable);
        expect(await ctx.db.loadLatestReport(1)).toStrictEqual(unreadable);

        await ctx.db.deleteSavedReport(1, ids["flipkart 2026-08"]);
        expect((await ctx.db.loadLatestReport(1)).meta.id).toBe(ids["amazon unknown"]);
        await ctx.db.deleteSavedReport(1, 9999);
        expect(await ctx.db.listSavedReports(1)).toHaveLength(2);
      });

      test("one account never sees another's costs or reports", async () => {
        const second = await ctx.db.addWorkspace("Second shop", null);
        expect(second).toBe(2);
        expect(await ctx.db.listSkuCosts(second)).toEqual([]);
        expect(await ctx.db.listSavedReports(second)).toEqual([]);
        expect(await ctx.db.loadLatestReport(second)).toBeNull();

        await ctx.db.saveSkuCost(second, "A-1", cost(1, 0, 0, 0));
        await ctx.db.saveReport(
          second,
          "amazon",
          "2026-08",
          "August 2026",
          report("2026-08", { ordersProcessed: 1 }),
        );
        const [theirs] = await ctx.db.listSavedReports(second);
        const [mine] = (await ctx.db.listSavedReports(1)).filter((r) => r.period_key === "2026-08");
        expect(theirs.id).not.toBe(mine.id);

        expect((await ctx.db.listSkuCosts(1)).find((c) => c.sku === "A-1").cost_price).toBe(100);
        expect((await ctx.db.listSkuCosts(second)).map((c) => [c.sku, c.cost_price])).toEqual([
          ["A-1", 1],
        ]);
        expect(await ctx.db.loadSavedReport(1, theirs.id)).toBeNull();
        expect(await ctx.db.loadSavedReport(second, mine.id)).toBeNull();

        await ctx.db.deleteSavedReport(1, theirs.id);
        expect(await ctx.db.listSavedReports(second)).toHaveLength(1);
        expect((await ctx.db.loadSavedReport(1, mine.id)).report.ordersProcessed).toBe(9);
      });

      test("a statement the database refuses rejects with its own text", async () => {
        await expect(ctx.db.saveSkuCost(77, "A-1", cost(1, 0, 0, 0))).rejects.toMatch(
          /FOREIGN KEY constraint failed/,
        );
        expect(ctx.loads()).toBe(1);
      });
    });

    // A month calculated by the program, saved and read back the way the window restores it:
    // every report it answers can be shown again, also one holding a figure that was not finite.
    describe("a calculated month saved and read back", () => {
      const ctx = useHost();
      beforeAll(async () => {
        ctx.commands = await import("./commands.js");
        ctx.saved = await import("./savedReport.js");
        [ctx.orders, ctx.payments] = await ctx.commands.writeSampleFilesTo(ctx.dataHome);
      });

      test.each([
        ["as the sample reports read", null],
        ["with an order's product sales read as inf", "inf"],
      ])("%s can be shown", async (_, cell) => {
        let payments = ctx.payments;
        if (cell !== null) {
          payments = path.join(ctx.dataHome, "payments-inf.csv");
          writeFileSync(payments, withProductSales(readFileSync(ctx.payments, "utf8"), cell));
        }
        const report = await ctx.commands.parseAmazonReports(ctx.orders, payments);
        if (cell !== null) expect(report.revenue.productSales).toBeNull();
        const { periodKey, periodLabel, readSavedReport } = ctx.saved;
        await ctx.db.saveReport(1, "amazon", periodKey(report), periodLabel(report), report);
        const read = readSavedReport(await ctx.db.loadLatestReport(1));
        expect(read.misfit).toBeUndefined();
        // As stored: JSON text keeps no negative zero.
        expect(read.report).toStrictEqual(JSON.parse(JSON.stringify(report)));
      });
    });

    describe("seller accounts and their GSTINs", () => {
      const ctx = useHost();
      const GSTIN = "29ABCDE1234F1Z5";

      test("a new account answers its id; accounts without a GSTIN never clash", async () => {
        expect(await ctx.db.addWorkspace("Alpha Traders", GSTIN)).toBe(2);
        expect(await ctx.db.addWorkspace("No GSTIN one", null)).toBe(3);
        expect(await ctx.db.addWorkspace("No GSTIN two", "")).toBe(4);
        expect((await ctx.db.listWorkspaces()).map((w) => [w.id, w.name, w.gstin])).toEqual([
          [1, "My business", null],
          [2, "Alpha Traders", GSTIN],
          [3, "No GSTIN one", null],
          [4, "No GSTIN two", null],
        ]);
      });

      test("a GSTIN held by a listed account is refused before anything is written", async () => {
        await expect(ctx.db.addWorkspace("Beta", GSTIN)).rejects.toThrow(
          new Error('That GSTIN is already used by "Alpha Traders".'),
        );
        await expect(ctx.db.updateWorkspace(3, "No GSTIN one", GSTIN)).rejects.toThrow(
          new Error('That GSTIN is already used by "Alpha Traders".'),
        );
        expect(await ctx.db.listWorkspaces()).toHaveLength(4);
        expect((await ctx.db.listWorkspaces())[2].gstin).toBeNull();
      });

      test("an account may keep its own GSTIN, change its name, and drop the GSTIN", async () => {
        await ctx.db.updateWorkspace(2, "Alpha Traders LLP", GSTIN);
        expect((await ctx.db.listWorkspaces())[1]).toMatchObject({
          id: 2,
          name: "Alpha Traders LLP",
          gstin: GSTIN,
        });
        await ctx.db.updateWorkspace(2, "Alpha Traders LLP", null);
        expect((await ctx.db.listWorkspaces())[1].gstin).toBeNull();
        await ctx.db.updateWorkspace(2, "Alpha Traders LLP", GSTIN);
      });

      test("a GSTIN held by an archived account names it and suggests restoring it", async () => {
        await ctx.sql("UPDATE workspaces SET archived = 1 WHERE id = 2");
        expect((await ctx.db.listWorkspaces()).map((w) => w.id)).toEqual([1, 3, 4]);
        await expect(ctx.db.addWorkspace("Gamma", GSTIN)).rejects.toThrow(
          new Error(
            'That GSTIN belongs to "Alpha Traders LLP", which is archived. Restore it instead of adding it again.',
          ),
        );
        // Editing never speaks of archiving.
        await expect(ctx.db.updateWorkspace(1, "My business", GSTIN)).rejects.toThrow(
          new Error('That GSTIN is already used by "Alpha Traders LLP".'),
        );
        expect((await ctx.rows("SELECT COUNT(*) AS n FROM workspaces"))[0].n).toBe(4);
      });
    });

    describe("a database written by a newer version", () => {
      const dataHome = { dir: null };
      beforeAll(async () => {
        dataHome.dir = makeDataHome();
        const writer = startHeadless(dataHome.dir);
        await writer.invoke("plugin:sql|load", { db: DB });
        const [bookkeeping] = await writer.invoke("plugin:sql|select", {
          db: DB,
          query: "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%checksum%'",
          values: [],
        });
        await writer.invoke("plugin:sql|execute", {
          db: DB,
          query: `INSERT INTO ${bookkeeping.name} (version, description, success, checksum, execution_time) VALUES (99, 'from a newer version', 1, X'00', 1)`,
          values: [],
        });
        expect(await writer.close()).toBe(0);
      });
      afterAll(() => removeDataHome(dataHome.dir));

      const ctx = {};
      beforeAll(async () => {
        ctx.host = startHeadless(dataHome.dir);
        installBridge(ctx.host);
        vi.resetModules();
        ctx.db = await import("./database.js");
      });
      afterAll(async () => {
        removeBridge();
        await ctx.host.close();
      });

      test("is refused with the newer-version message at every attempt", async () => {
        const message =
          "This copy of the app is older than the data saved on this computer: your cost prices and " +
          "saved reports were written by a newer version. Install the latest version to open them. " +
          "(migration 99 was previously applied but is missing in the resolved migrations)";
        await expect(ctx.db.listWorkspaces()).rejects.toThrow(new Error(message));
        await expect(ctx.db.openDatabase()).rejects.toThrow(new Error(message));
        await expect(ctx.db.saveSkuCost(1, "A-1", cost(1, 0, 0, 0))).rejects.toThrow(
          new Error(message),
        );
        expect(ctx.host.sent.map((r) => r.cmd)).toEqual([
          "plugin:sql|load",
          "plugin:sql|load",
          "plugin:sql|load",
        ]);
      });
    });

    describe("a data folder made read-only after a session", () => {
      const folder = (dataHome) => path.join(dataHome, "com.zentally.app");
      // A session that saves a cost and a month and ends, then the folder loses its write
      // permission.
      const ctx = useHost({
        meetFileModes: true,
        prepare: async (dataHome) => {
          const writer = startHeadless(dataHome);
          installBridge(writer);
          vi.resetModules();
          const layer = await import("./database.js");
          await layer.saveSkuCost(1, "KT-STEEL-1L", cost(180, 0, 0, 0));
          await layer.saveReport(1, "amazon", "2026-08", "August 2026", report("2026-08"));
          expect(await layer.readOnlyNotice()).toBeNull();
          removeBridge();
          expect(await writer.close()).toBe(0);
          for (const name of readdirSync(folder(dataHome))) {
            chmodSync(path.join(folder(dataHome), name), 0o444);
          }
          chmodSync(folder(dataHome), 0o555);
        },
      });
      // Before the host's own clean-up, so that the folder can be removed.
      afterAll(() => chmodSync(folder(ctx.dataHome), 0o755));

      test("shows what was saved, and every save answers the read-only sentence", async () => {
        const sentence =
          `The data folder ${folder(ctx.dataHome)} is read-only, so nothing can be saved. To save again, ` +
          "make the folder and the files in it writable, then restart the app.";
        expect(await ctx.db.readOnlyNotice()).toBe(sentence);
        const [saved] = await ctx.db.listSkuCosts(1);
        expect(saved).toMatchObject({ sku: "KT-STEEL-1L", cost_price: 180 });
        expect((await ctx.db.loadLatestReport(1)).meta.label).toBe("August 2026");
        await expect(ctx.db.saveSkuCost(1, "BT-FACEWSH", cost(62, 0, 0, 0))).rejects.toBe(sentence);
        await expect(ctx.db.addWorkspace("Second shop", null)).rejects.toBe(sentence);
        expect(await ctx.db.listWorkspaces()).toHaveLength(1);
      });
    });

    describe("two programs on one data folder", () => {
      const ctx = { hosts: [], layers: [] };
      beforeAll(async () => {
        ctx.dataHome = makeDataHome();
        // Each program has its own host and its own copy of the data layer.
        for (let n = 0; n < 2; n += 1) {
          const host = startHeadless(ctx.dataHome);
          ctx.hosts.push(host);
          vi.resetModules();
          vi.doMock("./host.js", () => ({ invoke: host.invoke }));
          ctx.layers.push(await import("./database.js"));
        }
        vi.doUnmock("./host.js");
      });
      afterAll(async () => {
        for (const host of ctx.hosts) expect(await host.close()).toBe(0);
        if (ctx.dataHome) removeDataHome(ctx.dataHome);
      });

      test("both load the new database at once, and accounts added at once each get their own id", async () => {
        const names = ctx.layers.map((_, n) =>
          Array.from({ length: 8 }, (_unused, k) => `Shop ${n}-${k}`),
        );
        const ids = await Promise.all(
          ctx.layers.flatMap((layer, n) => names[n].map((name) => layer.addWorkspace(name, null))),
        );
        expect(new Set(ids).size).toBe(ids.length);
        const byId = new Map((await ctx.layers[0].listWorkspaces()).map((w) => [w.id, w.name]));
        expect(ids.map((id) => byId.get(id))).toEqual(names.flat());
        expect(byId.size).toBe(ids.length + 1);
      });
    });
  },
);
