// A generated month of 5,000 SKUs through the real window: Calculate opens the cost dialog, which
// draws a window of rows and counts every SKU; Tab walks from row to row past the window's edge,
// the next row scrolled into view; "Skip for now" saves nothing, "Save & view dashboard" saves
// what was typed; the dashboard's totals are what the page's profit module makes of the headless
// host's record of the same month; the cost manager and the dashboard's SKU table draw windows of
// their own, and the manager's search finds any row.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
    WAIT_MS,
    dropOnSlot,
    output,
    program,
    startProgram,
    typeInto,
    waitFor,
    windowId,
} from "./session.mjs";
import { profitFigures, profitLossLines } from "../ui/dashboard/profit.js";
import { profitLossAmount } from "../ui/dashboard/dashboardText.js";
import { formatCount, formatRupees } from "../ui/data/format.js";

const SKUS = 5000;
const build = path.dirname(program);
let month;
let session;
let browser;
let report;

// One zentally-headless on `dataHome` answering `requests` in order: their values.
function headless(dataHome, requests) {
    return new Promise((resolve, reject) => {
        const child = spawn(path.join(build, "zentally-headless"), [], {
            env: { ...process.env, TZ: "UTC", XDG_DATA_HOME: dataHome },
            stdio: ["pipe", "pipe", "inherit"],
        });
        const chunks = [];
        child.stdout.on("data", (c) => chunks.push(c));
        child.on("error", reject);
        child.on("exit", () => {
            const answers = Buffer.concat(chunks)
                .toString("utf8")
                .trim()
                .split("\n")
                .map((l) => JSON.parse(l));
            const failed = answers.find((a) => !a.ok);
            if (failed || answers.length !== requests.length) {
                reject(
                    new Error(
                        `the headless host failed: ${JSON.stringify(failed ?? answers.length)}`,
                    ),
                );
            } else {
                resolve(answers.map((a) => a.value));
            }
        });
        child.stdin.end(requests.map((r, id) => JSON.stringify({ id, ...r })).join("\n") + "\n");
    });
}

// The first account's saved costs in the window's data folder, read by a headless host beside it.
function savedCosts() {
    const db = "sqlite:sku_costs.db";
    return headless(path.join(session.scratch, "data"), [
        { cmd: "plugin:sql|load", args: { db } },
        {
            cmd: "plugin:sql|select",
            args: {
                db,
                query: `SELECT sku, cost_price, gst_percent, packing_cost, other_cost, updated_at FROM sku_costs
                    WHERE workspace_id = (SELECT id FROM workspaces ORDER BY id LIMIT 1)`,
                values: [],
            },
        },
    ]);
}

before(async () => {
    month = mkdtempSync(path.join(tmpdir(), "zentally-windowed-"));
    // 22 lines a SKU: every SKU of the catalogue sells (with the generator's first seed).
    execFileSync(path.join(build, "gen_amazon_reports"), [
        "--out",
        month,
        "--skus",
        String(SKUS),
        "--order-lines",
        "110000",
        "--transaction-rows",
        "110000",
    ]);
    const files = {
        orders: path.join(month, "orders.txt"),
        transactions: path.join(month, "transactions.csv"),
    };
    [report] = await headless(path.join(month, "headless-data"), [
        {
            cmd: "parse_amazon_reports",
            args: { ordersReportPath: files.orders, transactionsReportPath: files.transactions },
        },
    ]);
    assert.equal(report.skuBreakdown.length, SKUS);

    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
    await (await browser.$("button*=All Orders flat file")).click();
    await dropOnSlot(session, "orders", files.orders);
    await dropOnSlot(session, "transactions", files.transactions);
    await clickButton("Calculate net profit");
});

after(async () => {
    if (session) await session.stop();
    if (month) rmSync(month, { recursive: true, force: true });
});

async function open(name) {
    const button = await browser.$("aside").$(`button=${name}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

async function clickButton(text) {
    const button = await browser.$(`button=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

const frames = () =>
    browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

const pageText = (text) => browser.execute((text) => document.body.innerText.includes(text), text);

// The drawn rows of the table holding `header` (in the dialog when one is open), and where the
// focused control sits: its row and whether it is in view under the sticky header.
function tableState(header) {
    return browser.execute((header) => {
        const scope = document.querySelector("[role=dialog]") ?? document;
        const th = [...scope.querySelectorAll("th")].find((c) => c.textContent === header);
        if (!th) return null;
        const table = th.closest("table");
        const box = table.parentElement.getBoundingClientRect();
        const head = table.tHead.getBoundingClientRect();
        const rows = [...table.tBodies[0].querySelectorAll("tr[data-index]")];
        const active = document.activeElement;
        const at = active.getBoundingClientRect();
        const activeRow = active.closest("tr[data-index]");
        return {
            count: table.getAttribute("aria-rowcount"),
            drawn: rows.length,
            first: rows[0] && Number(rows[0].dataset.index),
            last: rows.length && Number(rows.at(-1).dataset.index),
            places: rows.every(
                (r) => Number(r.getAttribute("aria-rowindex")) === Number(r.dataset.index) + 2,
            ),
            active: active.getAttribute("aria-label"),
            activeRow: activeRow ? Number(activeRow.dataset.index) : null,
            activeShown: at.top >= head.bottom - 1 && at.bottom <= box.bottom + 1,
        };
    }, header);
}

// Focuses the field `label` ("Cost price", "Others") of the drawn row `index`.
const focusField = (label, index) =>
    browser.execute(
        (label, index) =>
            document
                .querySelector(`tr[data-index="${index}"] input[aria-label^="${label} of "]`)
                .focus(),
        label,
        index,
    );

// From the last drawn row's last field, Tab walks into the rows not yet drawn: the next row's
// listing button and four fields, then the listing button and the cost price of the row after.
async function tabPastTheEdge(id) {
    const start = await tableState("Total CP");
    await focusField("Others", start.last);
    typeInto(session, id, ...Array(7).fill("<Tab>"));
    const walked = await waitFor(async () => {
        await frames();
        const state = await tableState("Total CP");
        return state.activeRow === start.last + 2 && state.active.startsWith("Cost price of ")
            ? state
            : null;
    }, "focus to walk two rows on");
    assert.ok(walked.activeShown, "the focused field is scrolled into view");
    assert.ok(walked.drawn < 60, `${walked.drawn} rows drawn`);
    assert.ok(walked.places);
    return walked;
}

test("Calculate: the cost dialog counts 5,000 SKUs, Tab walks past its edge, and Skip for now saves nothing", async () => {
    await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
    const start = await tableState("Total CP");
    assert.equal(start.count, "5001");
    assert.equal(start.first, 0);
    assert.ok(start.drawn < 60, `${start.drawn} rows drawn`);
    assert.ok(await pageText("5,000 SKUs in this report."));

    const id = await waitFor(windowId, "the window in the X tree");
    await tabPastTheEdge(id);
    typeInto(session, id, "123");
    await waitFor(
        () => pageText("4,999 still missing a cost price"),
        "the missing count to follow the typing",
    );
    await frames();
    await browser.saveScreenshot(path.join(output, "windowed-dialog.png"));

    await clickButton("Skip for now");
    await waitFor(
        async () => !(await browser.$("#cost-entry-title").isExisting()),
        "the dialog to close",
    );
    await waitFor(
        () => pageText("5,000 SKUs have no cost price"),
        "the dashboard with no cost saved",
    );
});

test("Edit SKU costs: a cost typed in the first row and one past the window's edge are saved", async () => {
    await clickButton("Edit SKU costs");
    await waitFor(() => tableState("Total CP"), "the cost dialog again");
    assert.ok(await pageText("5,000 still missing a cost price"), "the skipped draft is gone");
    const id = await waitFor(windowId, "the window in the X tree");
    await focusField("Cost price", 0);
    typeInto(session, id, "250");
    await tabPastTheEdge(id);
    // The cost price, then Tab into the same row's GST field.
    typeInto(session, id, "123", "<Tab>", "12");
    await waitFor(() => pageText("4,998 still missing a cost price"), "two SKUs costed");

    await clickButton("Save & view dashboard");
    await waitFor(
        async () => !(await browser.$("#cost-entry-title").isExisting()),
        "the dialog to close",
    );
    await waitFor(
        () => pageText("4,998 SKUs have no cost price"),
        "the dashboard to count the saved costs",
    );
    assert.ok(
        await browser.execute(() => document.activeElement === document.querySelector("main h1")),
        "focus on the dashboard's heading",
    );
});

test("the dashboard's totals are the profit module's figures for the headless host's record and the saved costs", async () => {
    // The costs as the window saved them, read beside it from its data folder.
    const [, costs] = await savedCosts();
    assert.equal(costs.length, 2);
    assert.deepEqual(
        costs.map((c) => [c.cost_price, c.gst_percent]).sort((a, b) => a[0] - b[0]),
        [
            [123, 12],
            [250, 0],
        ],
    );
    const figures = profitFigures(report, costs);
    const expected = profitLossLines(report, figures).map((line) => [
        line.deduct ? `less ${line.label}` : line.label,
        profitLossAmount(line),
    ]);
    const shown = await browser.execute(() => {
        const cell = [...document.querySelectorAll("main td")].find((td) =>
            td.textContent.startsWith("less Cost of goods"),
        );
        return {
            lines: [...cell.closest("tbody").rows].map((tr) => [
                tr.cells[0].textContent,
                tr.cells[tr.cells.length - 1].textContent,
            ]),
            headline: document.querySelector("[data-headline] [data-amount]").textContent,
        };
    });
    assert.deepEqual(shown.lines, expected);
    assert.equal(shown.headline, formatRupees(Math.abs(figures.netProfit)));
    assert.equal(figures.uncosted.length, 4998);
    assert.ok(await pageText(`${formatCount(figures.uncosted.length)} SKUs have no cost price`));
});

test("the dashboard's SKU table: a window of 5,000 rows, scrolled to the last", async () => {
    const start = await tableState("Net profit");
    assert.equal(start.count, "5001");
    assert.ok(start.drawn < 60, `${start.drawn} rows drawn`);
    await browser.execute(() => {
        const box = document.querySelector("[data-table=sku]").parentElement;
        box.scrollIntoView();
        box.scrollTop = box.scrollHeight;
    });
    const end = await waitFor(async () => {
        await frames();
        const state = await tableState("Net profit");
        return state.last === SKUS - 1 ? state : null;
    }, "the last SKU to be drawn");
    assert.ok(end.drawn < 60);
    assert.ok(end.places);
    await browser.saveScreenshot(path.join(output, "windowed-dashboard.png"));
});

test("the SKU cost manager: a window of 5,000 rows, Tab across the window's edge, typing, and search", async () => {
    await open("SKU costs");
    await waitFor(
        () => pageText("4,998 of 5,000 still need a cost price"),
        "the manager with every SKU counted",
    );
    const start = await tableState("Total CP");
    assert.equal(start.count, "5001");
    assert.equal(start.first, 0);
    assert.ok(start.drawn < 60, `${start.drawn} rows drawn`);
    assert.ok(start.places);

    const id = await waitFor(windowId, "the window in the X tree");
    // Each row: its listing button, then four fields; three rows on is the cost price.
    await focusField("Others", start.last);
    typeInto(session, id, ...Array(12).fill("<Tab>"));
    const walked = await waitFor(async () => {
        await frames();
        const state = await tableState("Total CP");
        return state.activeRow === start.last + 3 && state.active.startsWith("Cost price of ")
            ? state
            : null;
    }, "focus to walk three rows on");
    assert.ok(walked.activeShown, "the focused field is scrolled into view");
    assert.ok(walked.drawn < 60);
    await browser.saveScreenshot(path.join(output, "windowed-manager-tab.png"));
    typeInto(session, id, "99");
    await waitFor(
        () => pageText("4,997 of 5,000 still need a cost price"),
        "the count to follow the typing",
    );
    typeInto(session, id, "<ISO_Left_Tab>", "<ISO_Left_Tab>");
    await waitFor(async () => {
        await frames();
        const state = await tableState("Total CP");
        return (
            state.activeRow === start.last + 2 &&
            state.active.startsWith("Others of ") &&
            state.activeShown
        );
    }, "Shift+Tab to walk back into the row before, in view");

    const last = report.skuBreakdown.map((r) => r.sku).find((sku) => sku === "GN-04987");
    assert.ok(last, "the generated catalogue's last SKU");
    const search = await browser.$('input[type="search"]');
    await search.click();
    await search.addValue(last);
    await waitFor(async () => {
        const state = await tableState("Total CP");
        return state.drawn === 1 && state.count === "2";
    }, "the search to find the last SKU");
    await frames();
    await browser.saveScreenshot(path.join(output, "windowed-manager-search.png"));
    // The cost typed before the search was saved by the manager's own timer.
    await waitFor(
        async () => (await savedCosts())[1].length === 3,
        "the manager to save the typed cost",
        15000,
    );
});
