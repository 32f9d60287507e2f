// Damaged data in the real window: a saved month that cannot be read is named instead of shown,
// a cost row holding text counts as no cost, and the cost dialog keeps an entry that is not a
// number instead of dropping it. Nowhere does the page show NaN. The damage is written straight
// into the database through the page's own SQL bridge, as another tool or a broken disk might.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { WAIT_MS, output, startProgram, waitFor } from "./session.mjs";

const DAMAGED =
    "This saved month is damaged and cannot be shown. Calculate it again from its two reports.";
const NOT_SHOWN = /NaN|Infinity|undefined/;

let session;
let browser;

before(async () => {
    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
});

after(async () => {
    if (session) await session.stop();
});

async function ok(cmd, args) {
    const answer = await session.invoke(cmd, args);
    assert.equal(answer.ok, true, `${cmd}: ${answer.message}`);
    return answer.value;
}

async function sql(kind, query, values = []) {
    const db = await ok("plugin:sql|load", { db: "sqlite:sku_costs.db" });
    return ok(`plugin:sql|${kind}`, { db, query, values });
}

// A report row for the first account, with its payload text as given.
function saveRow(periodKey, label, payload, savedAt) {
    return sql(
        "execute",
        `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
         VALUES (1, 'amazon', $1, $2, $3, $4)`,
        [periodKey, label, payload, savedAt],
    );
}

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
const alertText = (scope = "main") =>
    browser.execute(
        (scope) => document.querySelector(`${scope} [role=alert]`)?.innerText ?? null,
        scope,
    );
const pageText = () => browser.execute(() => document.body.innerText);

async function shot(name) {
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await browser.saveScreenshot(path.join(output, `damaged-${name}.png`));
}

async function clickButton(text) {
    const button = await browser.$(`button*=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

async function showing(title) {
    await waitFor(async () => (await heading()) === title, title);
}

// Starts the page again, so that it restores from the database.
async function reload() {
    await browser.url("app://localhost/index.html");
    await showing("Which marketplace?");
}

async function setField(label, value) {
    const input = await browser.$(`[aria-label="${label}"]`);
    await input.setValue(value);
    await waitFor(async () => (await input.getValue()) === value, `${label} to read ${value}`);
}

async function assertNothingFalse(where) {
    const text = await pageText();
    assert.doesNotMatch(text, NOT_SHOWN, `${where}: ${text}`);
}

test("a damaged month restored at start is named without a figure, and the sidebar works", async () => {
    await showing("Which marketplace?");
    const sample = await ok("parse_sample_reports", {});
    await saveRow("2026-08", "August 2026", JSON.stringify(sample), "2026-09-01T10:00:00Z");
    const damaged = {
        ...sample,
        ordersMonth: "2026-07",
        orderCounts: { ...sample.orderCounts, total: "373" },
        adSpend: 1.7e15,
    };
    await saveRow("2026-07", "July 2026", JSON.stringify(damaged), "2026-09-02T10:00:00Z");
    await reload();
    await clickButton("Dashboard");
    assert.equal(await waitFor(alertText, "the message"), DAMAGED);
    assert.equal(await heading(), "July 2026");
    const text = await pageText();
    assert.doesNotMatch(text, NOT_SHOWN);
    assert.doesNotMatch(text, /orders|₹|%/, "a figure of the damaged month is shown");
    await shot("1-restored");

    await clickButton("SKU costs");
    await showing("SKU cost manager");
    await assertNothingFalse("the SKU cost manager");
    await clickButton("Dashboard");
    assert.equal(await waitFor(alertText, "the message again"), DAMAGED);
});

test("a saved month whose payload is not JSON says so when opened from the list", async () => {
    await saveRow("2026-06", "June 2026", "{not json", "2026-08-01T10:00:00Z");
    await reload();
    await clickButton("June 2026");
    assert.equal(await waitFor(alertText, "the message"), DAMAGED);
    assert.equal(await heading(), "June 2026");
    await assertNothingFalse("the damaged month");
    await shot("2-opened-from-list");

    await clickButton("Upload reports");
    await clickButton("August 2026");
    await showing("August 2026");
    assert.equal(await alertText(), null);
});

test("a cost row holding text counts as no cost, and no figure reads NaN", async () => {
    await sql(
        "execute",
        `INSERT INTO sku_costs
           (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at)
         VALUES (1, 'BT-FACEWSH', 'abc', 18, 5, 0, datetime('now')),
                (1, 'BT-HAIROIL', 105, 18, 7, 5, datetime('now'))`,
    );
    const [stored] = await sql(
        "select",
        "SELECT typeof(cost_price) AS kind FROM sku_costs WHERE sku = 'BT-FACEWSH'",
    );
    assert.equal(stored.kind, "text");
    await reload();
    await clickButton("August 2026");
    await showing("August 2026");
    await assertNothingFalse("the dashboard");
    const rows = await browser.execute(() =>
        Object.fromEntries(
            [...document.querySelectorAll("[data-table=sku] tbody tr")].map((row) => [
                row.cells[0].innerText.split("\n")[0],
                row.cells[row.cells.length - 1].innerText,
            ]),
        ),
    );
    assert.match(rows["BT-FACEWSH"], /\*$/);
    assert.doesNotMatch(rows["BT-HAIROIL"], /\*$/);
    assert.match(await pageText(), /\* No cost price saved\./);
    await shot("3-text-cost-dashboard");

    await clickButton("SKU costs");
    await showing("SKU cost manager");
    const cell = await browser.execute(() => {
        const input = document.querySelector('[aria-label="Cost price of BT-FACEWSH"]');
        return { value: input.value, note: input.closest("td").innerText.trim() };
    });
    assert.deepEqual(cell, { value: "abc", note: "Not a number" });
    assert.match(await pageText(), /11 of 12 still need a cost price/);
    await assertNothingFalse("the SKU cost manager");
    await shot("4-text-cost-manager");
});

test("the cost dialog stays open on Not a number, saves nothing, and names the SKUs to fix", async () => {
    await clickButton("Dashboard");
    await showing("August 2026");
    await clickButton("Edit SKU costs");
    await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
    await setField("Cost price of EL-CABLE-2M", "100");
    await setField("GST % of EL-CABLE-2M", "abc");
    await clickButton("Save & view dashboard");
    const message = await waitFor(() => alertText("[role=dialog]"), "the dialog's message");
    assert.equal(
        message,
        "2 SKUs have a value that is not a number: BT-FACEWSH, EL-CABLE-2M. Fix or clear them to save.",
    );
    assert.equal(await browser.$("#cost-entry-title").isExisting(), true);
    assert.deepEqual(
        await sql("select", "SELECT sku FROM sku_costs WHERE sku = 'EL-CABLE-2M'"),
        [],
    );
    await assertNothingFalse("the cost dialog");
    await shot("5-dialog-held-open");

    await setField("Cost price of BT-FACEWSH", "62");
    await setField("GST % of EL-CABLE-2M", "18");
    await waitFor(async () => (await alertText("[role=dialog]")) === null, "the message to go");
    await clickButton("Save & view dashboard");
    await waitFor(async () => !(await browser.$("#cost-entry-title").isExisting()), "the dialog to close");
    await showing("August 2026");
    assert.deepEqual(
        await sql(
            "select",
            `SELECT sku, cost_price, gst_percent, packing_cost FROM sku_costs
             WHERE sku IN ('BT-FACEWSH', 'EL-CABLE-2M') ORDER BY sku`,
        ),
        [
            { sku: "BT-FACEWSH", cost_price: 62, gst_percent: 18, packing_cost: 5 },
            { sku: "EL-CABLE-2M", cost_price: 100, gst_percent: 18, packing_cost: 0 },
        ],
    );
    await assertNothingFalse("the dashboard");
    assert.equal(await session.close(), "0");
});
