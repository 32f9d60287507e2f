// A month of 5,000 SKUs in the real window: the cost manager and the dashboard draw a window of
// rows, count every SKU, find any row by search, and Tab walks from row to row past the window's
// edge, the next row scrolled into view.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { WAIT_MS, output, saveSampleMonth, startProgram, typeInto, waitFor, windowId } from "./session.mjs";

const SKUS = 5000;
let session;
let browser;

before(async () => {
    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
    await saveSampleMonth(session, "Big month", (report) => {
        const base = report.skuBreakdown[0];
        report.skuBreakdown = Array.from({ length: SKUS }, (_, i) => ({
            ...base,
            sku: `GEN-${String(i).padStart(4, "0")}`,
            productName: `Generated product ${i}`,
        }));
    });
    await browser.refresh();
    await waitFor(
        () => browser.execute(() => document.readyState === "complete"),
        "the page to load again",
    );
});

after(async () => {
    if (session) await session.stop();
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

// The drawn rows of the table holding `header`, and where the focused control sits in its box.
function tableState(header) {
    return browser.execute((header) => {
        const th = [...document.querySelectorAll("th")].find((c) => c.textContent === header);
        const table = th.closest("table");
        const box = table.parentElement.getBoundingClientRect();
        const head = table.tHead.getBoundingClientRect();
        const rows = [...table.tBodies[0].querySelectorAll("tr[data-index]")];
        const active = document.activeElement;
        const at = active.getBoundingClientRect();
        return {
            count: table.getAttribute("aria-rowcount"),
            drawn: rows.length,
            first: rows[0] && Number(rows[0].dataset.index),
            last: rows.length && Number(rows.at(-1).dataset.index),
            places: rows.every((r) => Number(r.getAttribute("aria-rowindex")) === Number(r.dataset.index) + 2),
            active: active.getAttribute("aria-label"),
            activeShown: at.top >= head.bottom - 1 && at.bottom <= box.bottom + 1,
        };
    }, header);
}

test("the SKU cost manager: a window of 5,000 rows, search, and Tab across the window's edge", async () => {
    await open("SKU costs");
    await waitFor(
        () => browser.execute(() => document.body.innerText.includes("5,000 of 5,000 still need a cost price")),
        "the manager with every SKU counted",
    );
    const start = await tableState("Total CP");
    assert.equal(start.count, "5001");
    assert.equal(start.first, 0);
    assert.ok(start.drawn < 60, `${start.drawn} rows drawn`);
    assert.ok(start.places);

    // From the last drawn row's last field, Tab walks on into the rows not yet drawn.
    await browser.execute((last) => {
        document.querySelector(`input[aria-label="Others of GEN-${String(last).padStart(4, "0")}"]`).focus();
    }, start.last);
    const id = await waitFor(windowId, "the window in the X tree");
    const steps = 12;
    typeInto(session, id, ...Array(steps).fill("<Tab>"));
    // Each row: its listing button, then four fields.
    const target = `GEN-${String(start.last + 3).padStart(4, "0")}`;
    const walked = await waitFor(async () => {
        await frames();
        const state = await tableState("Total CP");
        return state.active === `Cost price of ${target}` ? state : null;
    }, "focus to walk three rows on");
    assert.ok(walked.activeShown, "the focused field is scrolled into view");
    await browser.saveScreenshot(path.join(output, "windowed-manager-tab.png"));
    assert.ok(walked.last >= start.last + 4);
    assert.ok(walked.drawn < 60);
    typeInto(session, id, "<ISO_Left_Tab>", "<ISO_Left_Tab>");
    await waitFor(async () => {
        await frames();
        const state = await tableState("Total CP");
        return state.active === `Others of GEN-${String(start.last + 2).padStart(4, "0")}` && state.activeShown;
    }, "Shift+Tab to walk back into the row before, in view");

    const search = await browser.$('input[type="search"]');
    await search.click();
    await search.addValue("product 4999");
    await waitFor(async () => {
        const state = await tableState("Total CP");
        return state.drawn === 1 && state.count === "2";
    }, "the search to find the last SKU");
    await frames();
    await browser.saveScreenshot(path.join(output, "windowed-manager-search.png"));
});

test("the dashboard's SKU table: a window of 5,000 rows, scrolled to the last", async () => {
    await open("Dashboard");
    await waitFor(() => tableState("Net profit"), "the SKU profitability table");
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
    assert.ok(
        await browser.execute(() => document.body.innerText.includes("5,000 SKUs have no cost price")),
    );
    await browser.saveScreenshot(path.join(output, "windowed-dashboard.png"));
});

test("the cost dialog: a window of 5,000 rows; a cost typed past the window's edge is saved", async () => {
    await clickButton("Edit SKU costs");
    await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
    const dialogState = () =>
        browser.execute(() => {
            const card = document.querySelector("[role=dialog]");
            const rows = [...card.querySelectorAll("tbody tr[data-index]")];
            return {
                count: card.querySelector("table").getAttribute("aria-rowcount"),
                drawn: rows.length,
                last: Number(rows.at(-1).dataset.index),
                active: document.activeElement.getAttribute("aria-label"),
                text: card.innerText,
            };
        });
    const start = await dialogState();
    assert.equal(start.count, "5001");
    assert.ok(start.drawn < 60, `${start.drawn} rows drawn`);
    assert.ok(start.text.includes("5,000 SKUs in this report."));

    await browser.execute((last) => {
        document.querySelector(`input[aria-label="Others of ${code(last)}"]`).focus();
        function code(i) {
            return `GEN-${String(i).padStart(4, "0")}`;
        }
    }, start.last);
    const id = await waitFor(windowId, "the window in the X tree");
    // The next row's listing button and four fields, then the listing button of the row after.
    typeInto(session, id, ...Array(7).fill("<Tab>"));
    const target = `GEN-${String(start.last + 2).padStart(4, "0")}`;
    await waitFor(
        async () => (await dialogState()).active === `Cost price of ${target}`,
        "focus to walk two rows on",
    );
    typeInto(session, id, "123");
    await waitFor(
        async () => (await dialogState()).text.includes("4,999 still missing a cost price"),
        "the missing count to follow the typing",
    );
    await frames();
    await browser.saveScreenshot(path.join(output, "windowed-dialog.png"));
    await clickButton("Save & view dashboard");
    await waitFor(
        async () => !(await browser.$("#cost-entry-title").isExisting()),
        "the dialog to close",
    );
    await waitFor(
        () => browser.execute(() => document.body.innerText.includes("4,999 SKUs have no cost price")),
        "the dashboard to count the saved cost",
    );
});
