// A data folder made read-only after a run that saved into it: the saved month and costs are
// shown and counted, the banner says in plain words that nothing can be saved, and a save
// attempt says the same. Once after a run that closed its window, once after a run that was
// killed and left its write-ahead log beside the database.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { WAIT_MS, output, saveSampleMonth, startProgram, waitFor } from "./session.mjs";

const env = { TZ: "UTC" };

let folder;
let dataHome;
let dataFolder;
let session;
let browser;

before(() => {
    folder = mkdtempSync(path.join(tmpdir(), "zentally-read-only-"));
    dataHome = path.join(folder, "data");
    dataFolder = path.join(dataHome, "com.zentally.app");
});

after(async () => {
    if (session) await session.stop();
    if (existsSync(dataFolder)) writable(true);
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

const READ_ONLY = () =>
    `The data folder ${dataFolder} is read-only, so nothing can be saved. To save again, make ` +
    "the folder and the files in it writable, then restart the app.";

// The data folder and everything in it, as a seller's that lost its write permission.
function writable(yes, dir = dataFolder) {
    chmodSync(dir, yes ? 0o755 : 0o555);
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const inner = path.join(dir, entry.name);
        if (entry.isDirectory()) writable(yes, inner);
        else if (entry.isFile()) chmodSync(inner, yes ? 0o644 : 0o444);
    }
}

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
const alerts = () =>
    browser.execute(() =>
        [...document.querySelectorAll("main [role=alert]")].map((e) => e.innerText),
    );

async function shot(name) {
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await browser.saveScreenshot(path.join(output, `read-only-${name}.png`));
}

async function clickButton(text) {
    const button = await browser.$(`button*=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

async function ok(cmd, args) {
    const answer = await session.invoke(cmd, args);
    assert.equal(answer.ok, true, `${cmd}: ${answer.message}`);
    return answer.value;
}

async function saveCost(sku, costPrice) {
    await ok("plugin:sql|execute", {
        db: "sqlite:sku_costs.db",
        query: `INSERT INTO sku_costs
              (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at)
            VALUES (1, $1, $2, 0, 0, 0, datetime('now'))`,
        values: [sku, costPrice],
    });
}

async function start(options = {}) {
    session = await startProgram(env, { dataHome, ...options });
    browser = session.browser;
    await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
}

// The read-only run: what it shows, and what a save answers.
async function readOnlyRun(name, costs) {
    const database = path.join(dataFolder, "sku_costs.db");
    const before = readFileSync(database);
    await start({ meetFileModes: true });
    assert.deepEqual(await waitFor(alerts, "the banner"), [READ_ONLY()]);

    await clickButton("Dashboard");
    await waitFor(async () => (await heading()) === "August 2026", "the saved month");
    const amount = await browser.execute(
        () => document.querySelector("[data-headline] [data-amount]").textContent,
    );
    assert.equal(amount, costs.netProfit);
    await shot(`${name}-1-dashboard`);

    await clickButton("SKU costs");
    const field = (sku) => browser.$(`input[aria-label="Cost price of ${sku}"]`);
    await (await field("KT-STEEL-1L")).waitForExist({ timeout: WAIT_MS });
    for (const [sku, value] of Object.entries(costs.fields)) {
        assert.equal(await (await field(sku)).getValue(), value, sku);
    }
    const mouse = await field("EL-MOUSE-WL");
    await mouse.setValue("250");
    await browser.keys("Tab");
    const failure = await waitFor(
        async () => (await alerts()).find((text) => text.startsWith("Failed to save")),
        "the save's failure",
    );
    assert.equal(failure, `Failed to save cost prices: ${READ_ONLY()}`);
    assert.deepEqual(await alerts(), [READ_ONLY(), failure]);
    await shot(`${name}-2-save-refused`);
    assert.equal(await session.close(), "0");
    await session.stop();
    session = null;
    assert.deepEqual(readFileSync(database), before, "the database file changed");
}

test("after a run that closed its window, the saved data is shown and nothing is saved", async () => {
    await start();
    await saveSampleMonth(session, "August 2026", () => {});
    await saveCost("KT-STEEL-1L", 180);
    assert.equal(await session.close(), "0");
    await session.stop();
    session = null;
    assert.equal(existsSync(path.join(dataFolder, "sku_costs.db-wal")), false);

    writable(false);
    // Without the saved cost the month's net profit would read ₹1,35,847.
    await readOnlyRun("closed", {
        netProfit: "₹1,28,107",
        fields: { "KT-STEEL-1L": "180", "BT-FACEWSH": "" },
    });
});

test("after a run that was killed, the changes in its log are shown too", async () => {
    writable(true);
    await start();
    await saveCost("BT-FACEWSH", 62);
    // Killed, as by a crash: the database's log and its index stay beside it.
    process.kill(session.pid(), "SIGKILL");
    await session.stop();
    session = null;
    assert.equal(existsSync(path.join(dataFolder, "sku_costs.db-wal")), true);
    assert.equal(existsSync(path.join(dataFolder, "sku_costs.db-shm")), true);

    writable(false);
    // 38 units of BT-FACEWSH stayed sold: 38 × ₹62 less than before.
    await readOnlyRun("killed", {
        netProfit: "₹1,25,751",
        fields: { "KT-STEEL-1L": "180", "BT-FACEWSH": "62" },
    });
});
