// Names and contrast in the real window: axe-core runs inside the page on every view, in the light
// and the dark theme, and any violation of the WCAG 2 A and AA rules fails the run.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import {
    SCRIPT_MS,
    WAIT_MS,
    dropOnSlot,
    output,
    saveSampleMonth,
    startProgram,
    waitFor,
} from "./session.mjs";

const axe = createRequire(import.meta.url)("axe-core");
const THEMES = ["light", "dark"];
const env = { TZ: "UTC" };

let session;
let browser;
// The two sample reports, written into the scratch folder to be dropped onto their slots.
let files;

// Each view is checked a screen at a time, which can take axe longer than a script's usual limit.
async function start(options) {
    session = await startProgram(env, options);
    browser = session.browser;
    await browser.setTimeout({ script: SCRIPT_MS });
}

before(() => start());

after(async () => {
    if (session) await session.stop();
});

const heading = () =>
    browser.execute(() => document.querySelector("h1")?.textContent ?? null);

async function showing(title) {
    await waitFor(async () => (await heading()) === title, title);
}

async function clickButton(text) {
    const button = await browser.$(`button*=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

// The page started again in `theme`, which it reads from its stored setting as it starts.
async function startPage(theme) {
    await browser.execute((t) => localStorage.setItem("theme", t), theme);
    await browser.url("app://localhost/index.html");
    await showing("Which marketplace?");
    const dark = await browser.execute(() =>
        document.documentElement.classList.contains("dark"),
    );
    assert.equal(dark, theme === "dark");
}

// axe's contrast rule passes over a text of punctuation alone, such as the "—" that stands for a
// missing figure or the "*" of an uncosted SKU; this rule holds them to the same ratios, measured
// with axe's own colour functions.
function configureMarkContrast() {
    const { color, dom } = window.axe.commons;
    const ownText = (node) =>
        [...node.childNodes]
            .filter((c) => c.nodeType === Node.TEXT_NODE)
            .map((c) => c.nodeValue)
            .join("")
            .trim();
    window.axe.configure({
        checks: [
            {
                id: "mark-has-contrast",
                evaluate(node) {
                    if (!dom.isVisibleOnScreen(node)) return true;
                    const bg = color.getBackgroundColor(node, []);
                    const fg = bg && color.getForegroundColor(node, false, bg);
                    if (!bg || !fg) return undefined;
                    const style = getComputedStyle(node);
                    const bold = parseFloat(style.fontWeight) >= 700;
                    const ratio = color.hasValidContrastRatio(
                        bg,
                        fg,
                        parseFloat(style.fontSize),
                        bold,
                    );
                    this.data({
                        ratio: ratio.contrastRatio.toFixed(2),
                        expected: ratio.expectedContrastRatio,
                        fg: fg.toHexString(),
                        bg: bg.toHexString(),
                    });
                    return ratio.isValid;
                },
                metadata: {
                    impact: "serious",
                    messages: {
                        pass: "The mark has enough contrast",
                        fail: "Mark has insufficient color contrast of ${data.ratio} (foreground color: ${data.fg}, background color: ${data.bg}). Expected contrast ratio of ${data.expected}:1",
                        incomplete: "The mark's contrast could not be measured",
                    },
                },
            },
        ],
        rules: [
            {
                id: "mark-contrast",
                selector: "body *",
                matches: (node) => /^[\p{P}\p{S}]+$/u.test(ownText(node)),
                any: ["mark-has-contrast"],
                tags: ["wcag2aa"],
                metadata: {
                    description:
                        "Text made only of punctuation has enough contrast",
                    help: "Marks must have sufficient color contrast",
                },
            },
        ],
    });
}

// The WCAG 2 A and AA violations of the page as it is drawn now, one text each. axe leaves out
// what a scrolling area has scrolled out of sight, so each area is stepped through a screen at a
// time and axe runs at every step.
async function violations(where) {
    await browser.executeAsync((done) =>
        requestAnimationFrame(() => requestAnimationFrame(done)),
    );
    await browser.saveScreenshot(
        path.join(output, `a11y-${where.replace(/[^a-z0-9]+/gi, "-")}.png`),
    );
    // Injected once per page: a page started again has lost it.
    if (!(await browser.execute(() => typeof window.axe === "object"))) {
        await browser.execute(`${axe.source}\nreturn true;`);
        await browser.execute(configureMarkContrast);
    }
    const found = await browser.executeAsync((done) => {
        const frame = () =>
            new Promise((resolve) =>
                requestAnimationFrame(() => requestAnimationFrame(resolve)),
            );
        const seen = new Map();
        const run = async () => {
            const result = await window.axe.run(document, {
                runOnly: { type: "tag", values: ["wcag2a", "wcag2aa"] },
                // A text of one character, such as the "—" of a missing figure, is checked too.
                checks: {
                    "color-contrast": { options: { ignoreLength: true } },
                },
            });
            for (const v of result.violations) {
                for (const n of v.nodes) {
                    const target = n.target.join(" ");
                    seen.set(`${v.id} ${target}`, {
                        id: v.id,
                        target,
                        summary: n.failureSummary,
                    });
                }
            }
        };
        const scrollers = [
            ...new Set([
                document.scrollingElement,
                ...document.querySelectorAll("*"),
            ]),
        ].filter((e) => {
            if (e.closest("[inert]") || e.scrollHeight <= e.clientHeight + 1)
                return false;
            const overflow = getComputedStyle(e).overflowY;
            return (
                e === document.scrollingElement ||
                overflow === "auto" ||
                overflow === "scroll"
            );
        });
        (async () => {
            await run();
            for (const e of scrollers) {
                const start = e.scrollTop;
                const step = Math.max(1, Math.floor(e.clientHeight * 0.8));
                for (
                    let top = step;
                    top < e.scrollHeight - e.clientHeight + step;
                    top += step
                ) {
                    e.scrollTop = top;
                    await frame();
                    await run();
                }
                e.scrollTop = start;
                await frame();
            }
            return [...seen.values()];
        })().then(done, (error) =>
            done([{ id: "axe failed", target: "", summary: String(error) }]),
        );
    });
    return found.map(
        (v) =>
            `${where}: ${v.id} at ${v.target}\n    ${v.summary.replaceAll("\n", "\n    ")}`,
    );
}

function assertClean(found) {
    assert.deepEqual(found, [], `\n${found.join("\n")}`);
}

// A month as the sample reports make it, one of its SKUs costed, so that costed and uncosted rows,
// the money to chase and the multi-SKU orders all show; a month saved by an earlier version whose
// files had lost a column; one whose files held charges and columns this version has not seen;
// and one that cannot be read.
test("four saved months", async () => {
    await showing("Which marketplace?");
    const written = await session.invoke("write_sample_files_to", {
        dir: session.scratch,
    });
    assert.equal(written.ok, true, written.message);
    files = written.value;
    await saveSampleMonth(session, "August 2026", () => {});
    await saveSampleMonth(session, "July 2026", (report) => {
        report.ordersMonth = "2026-07";
        delete report.otherCharges;
        report.formatCheck = {
            missingColumns: [
                {
                    report: "transaction report",
                    column: "selling fees",
                    consequence: "Selling fees",
                },
            ],
            unknownColumns: [],
            unrecognisedCharges: [],
            unrecognisedTotal: 0,
            clean: false,
        };
    });
    await saveSampleMonth(session, "June 2026", (report) => {
        report.ordersMonth = "2026-06";
        report.formatCheck = {
            missingColumns: [],
            unknownColumns: [{ report: "orders report", column: "gift-wrap" }],
            unrecognisedCharges: [
                {
                    rowType: "Service Fee",
                    description: "Vine enrolment",
                    rows: 2,
                    amount: -1500,
                },
            ],
            unrecognisedTotal: -1500,
            clean: false,
        };
    });
    const costs = await session.invoke("plugin:sql|load", {
        db: "sqlite:sku_costs.db",
    });
    const saved = await session.invoke("plugin:sql|execute", {
        db: costs.value,
        query: `INSERT INTO sku_costs (workspace_id, sku, cost_price, gst_percent, packing_cost,
      other_cost, updated_at) VALUES (1, 'KT-STEEL-1L', 180, 0, 0, 0, datetime('now'))`,
        values: [],
    });
    assert.equal(saved.ok, true, saved.message);
    const damaged = await session.invoke("plugin:sql|execute", {
        db: costs.value,
        query: `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
      VALUES (1, 'amazon', '2026-05', 'May 2026', '{not json', '2026-06-01T10:00:00Z')`,
        values: [],
    });
    assert.equal(damaged.ok, true, damaged.message);
});

for (const theme of THEMES) {
    test(`every view of the shell passes axe in the ${theme} theme`, async () => {
        const found = [];
        const check = async (view) =>
            found.push(...(await violations(`${theme}, ${view}`)));

        await startPage(theme);
        await check("upload: marketplaces and saved reports");

        await clickButton("All Orders flat file");
        await showing("Upload Amazon reports");
        await dropOnSlot(session, "orders", files[0]);
        await dropOnSlot(session, "transactions", files[1]);
        await clickButton("Prefer written steps?");
        await check("upload: Amazon's two slots filled, and the written steps");

        await startPage(theme);
        await clickButton("Flipkart");
        await check("upload: a marketplace coming soon");

        await startPage(theme);
        await clickButton("August 2026");
        await showing("August 2026");
        await clickButton("Show full breakdown");
        await browser
            .$("button*=Hide full breakdown")
            .waitForExist({ timeout: WAIT_MS });
        // One information tip open, so that its tooltip is checked too.
        await browser.execute(() =>
            document
                .querySelector(
                    '[data-table="sku"] button[aria-label^="More information"]',
                )
                .focus(),
        );
        await browser.$("[role=tooltip]").waitForExist({ timeout: WAIT_MS });
        await check("dashboard of a month, full breakdown and a tooltip open");

        await clickButton("Edit SKU costs");
        await browser.$("#cost-entry-title").waitForExist({ timeout: WAIT_MS });
        await check("cost-entry dialog");
        await clickButton("Skip for now");
        await waitFor(
            async () => !(await browser.$("#cost-entry-title").isExisting()),
            "no dialog",
        );

        await clickButton("SKU costs");
        await showing("SKU cost manager");
        await check("SKU cost manager");

        await clickButton("Dashboard");
        await clickButton("New report");
        await showing("Which marketplace?");
        await clickButton("Dashboard");
        await browser
            .$("button*=Go to Upload Reports")
            .waitForExist({ timeout: WAIT_MS });
        await check("dashboard without a report");

        await clickButton("My business");
        await clickButton("Add seller account");
        await browser.$("[role=dialog]").waitForExist({ timeout: WAIT_MS });
        await check("seller account dialog");
        await clickButton("Cancel");

        for (const month of ["July 2026", "June 2026"]) {
            await startPage(theme);
            await clickButton(month);
            await showing(month);
            if (month === "June 2026")
                await clickButton("Show the 1 new column");
            await check(`dashboard of ${month}, with its notices`);
        }

        await startPage(theme);
        await clickButton("May 2026");
        await showing("May 2026");
        await check("a saved month that cannot be read");

        await startPage(theme);
        await clickButton("Open the demo report");
        await browser
            .$("button*=Back to my reports")
            .waitForExist({ timeout: WAIT_MS });
        await check("demo report");
        await clickButton("Back to my reports");
        await showing("Which marketplace?");

        assertClean(found);
    });
}

// A database file that cannot be opened leaves the shell working under the data banner.
test("the data banner passes axe in both themes", async () => {
    await session.stop();
    const dataHome = mkdtempSync(path.join(tmpdir(), "zentally-a11y-"));
    try {
        mkdirSync(path.join(dataHome, "com.zentally.app"));
        writeFileSync(
            path.join(dataHome, "com.zentally.app", "sku_costs.db"),
            "not a database\n".repeat(512),
        );
        await start({ dataHome });
        const found = [];
        for (const theme of THEMES) {
            await startPage(theme);
            await browser
                .$("main [role=alert]")
                .waitForExist({ timeout: WAIT_MS });
            found.push(...(await violations(`${theme}, data banner`)));
        }
        assertClean(found);
    } finally {
        await session.stop();
        session = null;
        rmSync(dataHome, { recursive: true, force: true });
    }
});
