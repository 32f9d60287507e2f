// The smallest window the program allows, 1024 by 680: SKU codes of 24 characters show whole in
// the dashboard, the SKU cost manager and the cost dialog, each rupee input shows a typed
// "1,20,000.50" whole, the upload screen brings its wrong-file message into view, and the
// database banner wraps a long folder name instead of running past the window's edge.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { WAIT_MS, dragFiles, output, saveSampleMonth, startProgram, waitFor } from "./session.mjs";

const CODES = [
    "WM-MOISTURISER-200ML-WHT",
    "BTFACEWASH100MLPACKOF2XL",
    "MW-WOMENS-WALLET-MAROON2",
    "KT-STEEL-BOTTLE-1L-BLACK",
];
const AMOUNT = "1,20,000.50";
const RUPEE_FIELDS = ["Cost price", "Packing", "Others"];

let session;
let browser;
let folder;

after(async () => {
    if (session) await session.stop();
    if (folder) rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

async function smallestWindow() {
    await browser.setWindowSize(1024, 680);
    await waitFor(async () => {
        const { width, height } = await browser.getWindowSize();
        return width === 1024 && height === 680;
    }, "the window at its smallest size");
}

// A picture of the window, with the element `scope` names scrolled to the top when given.
async function shot(name, scope) {
    if (scope)
        await browser.execute((scope) => document.querySelector(scope).scrollIntoView(), scope);
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await browser.saveScreenshot(path.join(output, `small-window-${name}.png`));
}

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

// For each code, how its cell inside `scope` cuts it: the cell or a block inside it holding the
// code that scrolls sideways, or a line of the code outside the cell. Empty when all show whole.
function cutCodes(scope) {
    return browser.execute(
        (scope, codes) => {
            const root = document.querySelector(scope);
            if (!root) return null;
            const cut = [];
            for (const code of codes) {
                const el = [...root.querySelectorAll("td *")].find(
                    (e) => e.textContent === code && e.children.length === 0,
                );
                if (!el) {
                    cut.push(`${code}: not shown`);
                    continue;
                }
                const cell = el.closest("td");
                for (let e = el; e !== cell.parentElement; e = e.parentElement) {
                    if (getComputedStyle(e).display === "inline") continue;
                    if (e.scrollWidth > e.clientWidth) {
                        cut.push(`${code}: <${e.tagName}> ${e.scrollWidth} > ${e.clientWidth}`);
                    }
                }
                const box = cell.getBoundingClientRect();
                const range = document.createRange();
                range.selectNodeContents(el);
                for (const line of range.getClientRects()) {
                    if (line.left < box.left - 0.5 || line.right > box.right + 0.5) {
                        cut.push(`${code}: a line runs from ${line.left} to ${line.right}`);
                    }
                }
            }
            return cut;
        },
        scope,
        CODES,
    );
}

// The rupee inputs of `sku` under `scope`, as typed and whether each shows its text whole.
function rupeeInputs(scope, sku) {
    return browser.execute(
        (scope, sku, fields) =>
            fields.map((field) => {
                const input = document
                    .querySelector(scope)
                    .querySelector(`input[aria-label="${field} of ${sku}"]`);
                return {
                    field,
                    value: input.value,
                    whole: input.scrollWidth <= input.clientWidth,
                    widths: `${input.scrollWidth} / ${input.clientWidth}`,
                };
            }),
        scope,
        sku,
        RUPEE_FIELDS,
    );
}

async function typeRupees(sku) {
    for (const field of RUPEE_FIELDS) {
        const input = await browser.$(`input[aria-label="${field} of ${sku}"]`);
        await input.scrollIntoView({ block: "center" });
        await input.addValue(AMOUNT);
    }
}

function assertRupeesWhole(shown) {
    for (const { field, value, whole, widths } of shown) {
        assert.equal(value, AMOUNT, field);
        assert.ok(whole, `${field} shows ${AMOUNT} cut (scroll / client width ${widths})`);
    }
}

// Whether the table under `scope` that holds `header` scrolls sideways, and where that header ends.
function tableFit(scope, header) {
    return browser.execute(
        (scope, header) => {
            const th = [...document.querySelector(scope).querySelectorAll("th")].find(
                (c) => c.textContent === header,
            );
            const scroller = th.closest("table").parentElement;
            return {
                scrolls: scroller.scrollWidth > scroller.clientWidth,
                right: th.getBoundingClientRect().right,
                width: document.documentElement.clientWidth,
            };
        },
        scope,
        header,
    );
}

test("at 1024 by 680 SKU codes of 24 characters and typed rupee amounts show whole", async () => {
    for (const code of CODES) assert.equal(code.length, 24, code);
    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
    // The sample month with long codes for its first SKUs.
    await saveSampleMonth(session, "Long codes", (report) => {
        CODES.forEach((code, i) => {
            report.skuBreakdown[i].sku = code;
        });
    });
    await browser.refresh();
    await waitFor(
        () => browser.execute(() => document.readyState === "complete"),
        "the page to load again",
    );
    await smallestWindow();

    await open("Dashboard");
    const dashboard = await waitFor(
        () => cutCodes('[data-table="sku"]'),
        "the SKU profitability table",
    );
    await shot("dashboard", '[data-table="sku"]');
    assert.deepEqual(dashboard, []);

    await open("SKU costs");
    assert.deepEqual(await waitFor(() => cutCodes("main table"), "the SKU cost manager"), []);
    await typeRupees(CODES[0]);
    // Out of the last field, so that every save starts; then their marks go.
    await (await browser.$("h1")).click();
    await waitFor(
        () =>
            browser.execute(() => !document.querySelector("main").textContent.includes("saving…")),
        "the saves to end",
    );
    await shot("sku-costs");
    assertRupeesWhole(await rupeeInputs("main", CODES[0]));
    assert.deepEqual(await cutCodes("main table"), []);
    const manager = await tableFit("main", "Net profit");
    assert.equal(manager.scrolls, false);
    assert.ok(manager.right <= manager.width, `Net profit ends at ${manager.right}`);

    await open("Dashboard");
    await clickButton("Edit SKU costs");
    const dialog = "[role=dialog]";
    assert.deepEqual(await waitFor(() => cutCodes(dialog), "the cost dialog"), []);
    await typeRupees(CODES[1]);
    await shot("cost-dialog");
    assertRupeesWhole(await rupeeInputs(dialog, CODES[1]));
    assert.deepEqual(await cutCodes(dialog), []);
    assert.equal((await tableFit(dialog, "Total CP")).scrolls, false);
    await clickButton("Skip for now");
    await waitFor(
        async () => !(await browser.$("#cost-entry-title").isExisting()),
        "the dialog to close",
    );
});

test("at 1024 by 680 a file dropped on the wrong box brings its message into view", async () => {
    await open("Upload reports");
    await (await browser.$("button*=All Orders flat file")).click();
    const orders = await waitFor(
        () =>
            browser.execute(() => {
                const box = document.querySelector('[data-slot="orders"]');
                if (!box) return null;
                document.querySelector("main").scrollTop = 0;
                const r = box.getBoundingClientRect();
                return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 24) };
            }),
        "the orders box",
    );
    const file = path.join(session.scratch, "payments.csv");
    writeFileSync(file, "x");
    await dragFiles(session, "drop", orders.x, orders.y, [file]);
    const message = "That file isn't .txt — check the box you dropped it on.";
    const where = await waitFor(
        () =>
            browser.execute((message) => {
                const p = [...document.querySelectorAll("main p")].find(
                    (e) => e.textContent === message,
                );
                if (!p) return null;
                const r = p.getBoundingClientRect();
                const main = document.querySelector("main").getBoundingClientRect();
                return { top: r.top, bottom: r.bottom, mainTop: main.top, mainBottom: main.bottom };
            }, message),
        "the wrong-file message",
    );
    await shot("wrong-file");
    assert.ok(
        where.top >= where.mainTop && where.bottom <= where.mainBottom,
        `the message lies from ${where.top} to ${where.bottom}, the view from ${where.mainTop} to ${where.mainBottom}`,
    );
});

test("at 1024 by 680 the database banner wraps a long folder name", async () => {
    await session.stop();
    // A data folder whose name has no place to break, and in it a file where the program's own
    // folder should be: the database cannot be opened, and the message names the folder.
    folder = mkdtempSync(path.join(tmpdir(), "zentally-banner-"));
    const longName = "sellerdatafolder".repeat(8);
    const dataHome = path.join(folder, longName);
    mkdirSync(dataHome);
    writeFileSync(path.join(dataHome, "com.zentally.app"), "");
    session = await startProgram({ TZ: "UTC" }, { dataHome });
    browser = session.browser;
    await smallestWindow();
    const banner = await waitFor(
        () =>
            browser.execute(() => {
                const el = [...document.querySelectorAll("[role=alert]")].find((e) =>
                    e.textContent.startsWith("Saved data is unavailable."),
                );
                if (!el) return null;
                const main = el.closest("main");
                const box = el.getBoundingClientRect();
                const range = document.createRange();
                range.selectNodeContents(el);
                return {
                    text: el.textContent,
                    scrolls: el.scrollWidth > el.clientWidth || main.scrollWidth > main.clientWidth,
                    rightmost: Math.max(...[...range.getClientRects()].map((r) => r.right)),
                    right: box.right,
                };
            }),
        "the database banner",
    );
    await shot("data-banner");
    assert.ok(banner.text.includes(longName), banner.text);
    assert.equal(banner.scrolls, false);
    assert.ok(banner.rightmost <= banner.right, `the text runs to ${banner.rightmost}`);
});
