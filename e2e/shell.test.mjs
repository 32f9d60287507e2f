// The shell stays trustworthy in the real window: a damaged saved report is named instead of shown
// while the sidebar works on, Calculate shows that it has started before the parse holds the
// window, and the cost dialog keeps the keyboard and the pointer to itself.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import {
    WAIT_MS,
    dropOnSlot,
    output,
    startProgram,
    typeInto,
    waitFor,
    windowId,
} from "./session.mjs";

let session;
let browser;

before(async () => {
    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
});

after(async () => {
    if (session) await session.stop();
});

const heading = () =>
    browser.execute(() => document.querySelector("h1")?.textContent ?? null);
const alertText = () =>
    browser.execute(
        () => document.querySelector("main [role=alert]")?.innerText ?? null,
    );

async function shot(name) {
    await browser.executeAsync((done) =>
        requestAnimationFrame(() => requestAnimationFrame(done)),
    );
    await browser.saveScreenshot(path.join(output, `shell-${name}.png`));
}

async function clickButton(text) {
    const button = await browser.$(`button=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

async function sql(query, values = []) {
    const db = await session.invoke("plugin:sql|load", {
        db: "sqlite:sku_costs.db",
    });
    assert.equal(db.ok, true, db.message);
    const done = await session.invoke("plugin:sql|execute", {
        db: db.value,
        query,
        values,
    });
    assert.equal(done.ok, true, done.message);
}

// Saves `report` for the first account as the page would, at a fixed time so the newest wins.
function saveReport(periodKey, label, report, savedAt) {
    return sql(
        `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
     VALUES (1, 'amazon', $1, $2, $3, $4)`,
        [periodKey, label, JSON.stringify(report), savedAt],
    );
}

// Starts the page again, so that it restores the newest saved report.
async function reload() {
    await browser.url("app://localhost/index.html");
    await waitFor(
        async () => (await heading()) === "Which marketplace?",
        "the upload screen",
    );
}

test("a saved report without its coverage, leakage and order counts still opens", async () => {
    await waitFor(
        async () => (await heading()) === "Which marketplace?",
        "the upload screen",
    );
    const sample = await session.invoke("parse_sample_reports", {});
    assert.equal(sample.ok, true);
    const {
        coverage: _c,
        leakage: _l,
        orderCounts: _o,
        ...older
    } = sample.value;
    await saveReport("2026-08", "August 2026", older, "2026-09-01T10:00:00Z");
    await reload();
    await clickButton("Dashboard");
    await waitFor(
        async () => (await heading()) === "August 2026",
        "the dashboard",
    );
    assert.equal(await alertText(), null);
});

test("a damaged saved report shows the message, and the sidebar still works", async () => {
    const sample = await session.invoke("parse_sample_reports", {});
    const damaged = {
        ...sample.value,
        ordersMonth: "2026-07",
        leakage: { totalRecoverable: 120 },
    };
    await saveReport("2026-07", "July 2026", damaged, "2026-09-02T10:00:00Z");
    await reload();
    await clickButton("Dashboard");
    const message = await waitFor(alertText, "the message");
    assert.equal(
        message,
        "This saved month is damaged and cannot be shown. Calculate it again from its two reports.",
    );
    await shot("1-damaged-report");
    await clickButton("SKU costs");
    await waitFor(
        async () => (await heading()) === "SKU cost manager",
        "the SKU cost manager",
    );
    await clickButton("Dashboard");
    await waitFor(alertText, "the message again");
    await clickButton("Go to Upload reports");
    await waitFor(
        async () => (await heading()) === "Which marketplace?",
        "the upload screen",
    );
});

test("Calculate reads Calculating… in the first frame after the click, before the parse is sent", async () => {
    const written = await session.invoke("write_sample_files_to", {
        dir: session.scratch,
    });
    const [orders, payments] = written.value;
    await (await browser.$("button*=All Orders flat file")).click();
    await waitFor(
        async () => (await heading()) === "Upload Amazon reports",
        "the Amazon slots",
    );
    await dropOnSlot(session, "orders", orders);
    await dropOnSlot(session, "transactions", payments);
    // The frames from the click on, and the moment the parse request leaves the page.
    const watching = await browser.execute(() => {
        const port = window.webkit.messageHandlers.zentally;
        const post = port.postMessage.bind(port);
        window.__sentAt = null;
        port.postMessage = (text) => {
            if (
                window.__sentAt === null &&
                text.includes('"parse_amazon_reports"')
            ) {
                window.__sentAt = performance.now();
            }
            return post(text);
        };
        const button = [...document.querySelectorAll("button")].find((b) =>
            b.textContent.startsWith("Calculate"),
        );
        window.__frames = [];
        button.addEventListener("click", () => {
            const frame = () => {
                window.__frames.push({
                    at: performance.now(),
                    text: button.textContent,
                    bar: document.querySelector("[role=progressbar]") !== null,
                });
                if (window.__frames.length < 3) requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
        });
        return port.postMessage !== post;
    });
    assert.ok(watching, "the bridge's port could not be watched");
    await clickButton("Calculate net profit");
    await waitFor(
        () => browser.$("#cost-entry-title").isExisting(),
        "the cost dialog",
    );
    const { frames, sentAt } = await browser.execute(() => ({
        frames: window.__frames,
        sentAt: window.__sentAt,
    }));
    assert.equal(frames[0].text, "Calculating…");
    assert.equal(frames[0].bar, true);
    assert.ok(sentAt !== null, "the parse request was not seen");
    // The frame after the first one only runs once the first has been drawn.
    assert.ok(
        sentAt >= frames[1].at,
        `sent at ${sentAt}, frames ${JSON.stringify(frames)}`,
    );
});

test("Tab cannot leave the cost dialog, and the sidebar behind it takes no click", async () => {
    const dialog = await browser.execute(() => {
        const card = document.querySelector("[role=dialog]");
        const tabbable = card.querySelectorAll(
            'a[href], button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])',
        );
        window.__focus = [];
        const note = (type) => (e) =>
            window.__focus.push({
                type,
                inside: card.contains(
                    type === "in" ? e.target : e.relatedTarget,
                ),
                label:
                    e.target.getAttribute?.("aria-label") ??
                    e.target.textContent,
            });
        document.addEventListener("focusin", note("in"));
        document.addEventListener("focusout", note("out"));
        return {
            tabbable: tabbable.length,
            focusInside: card.contains(document.activeElement),
            shellInert: document.getElementById("root").hasAttribute("inert"),
        };
    });
    assert.equal(dialog.focusInside, true);
    assert.equal(dialog.shellInert, true);

    const id = await waitFor(windowId, "the window in the X tree");
    typeInto(
        session,
        id,
        ...Array(dialog.tabbable + 1).fill("<Tab>"),
        "<ISO_Left_Tab>",
    );
    const focus = await waitFor(async () => {
        const seen = await browser.execute(() =>
            window.__focus.filter((f) => f.type === "in"),
        );
        return seen.length === dialog.tabbable + 2 ? seen : null;
    }, "focus to follow the keys");
    assert.deepEqual(
        focus.filter((f) => !f.inside),
        [],
    );
    const outs = await browser.execute(() =>
        window.__focus.filter((f) => f.type === "out"),
    );
    assert.deepEqual(
        outs.filter((f) => !f.inside),
        [],
        "focus left the dialog",
    );
    // Round once: the press after the last control lands on the first again, and Shift+Tab goes
    // back to the last.
    assert.equal(focus[dialog.tabbable].label, focus[0].label);
    assert.equal(focus[dialog.tabbable + 1].label, "Save & view dashboard");
    await shot("2-cost-dialog-focus");

    // A press on the sidebar's "SKU costs" through the window, and an attempt to focus it.
    const target = await browser.execute(() => {
        const button = [...document.querySelectorAll("aside nav button")].find(
            (b) => b.textContent === "SKU costs",
        );
        const r = button.getBoundingClientRect();
        button.focus();
        return {
            x: Math.round(r.x + r.width / 2),
            y: Math.round(r.y + r.height / 2),
            focused: document.activeElement === button,
        };
    });
    assert.equal(target.focused, false);
    await browser
        .action("pointer", { parameters: { pointerType: "mouse" } })
        .move({ x: target.x, y: target.y, origin: "viewport" })
        .down()
        .up()
        .perform();
    await browser.executeAsync((done) =>
        requestAnimationFrame(() => requestAnimationFrame(done)),
    );
    assert.equal(await browser.$("#cost-entry-title").isExisting(), true);
    assert.equal(await heading(), "Upload Amazon reports");

    await clickButton("Skip for now");
    await waitFor(
        async () => (await heading()) === "August 2026",
        "the dashboard",
    );
    assert.equal(
        await browser.execute(() =>
            document.getElementById("root").hasAttribute("inert"),
        ),
        false,
    );
    assert.equal(await session.close(), "0");
});
