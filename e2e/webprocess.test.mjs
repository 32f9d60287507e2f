// The page's web process ending under the window: the program loads the page again, which
// restores the saved month and says what happened; calls the dead page left pending come to
// nothing; and when the page keeps ending, the program stops loading it and says why natively.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
    WAIT_MS,
    dialogWindowId,
    output,
    saveScreenScreenshot,
    startProgram,
    typeInto,
    waitFor,
    webProcessPid,
} from "./session.mjs";

const NOTICE = "The page stopped unexpectedly and was reloaded. Your saved data is safe.";
const RELOADING = "zentally: the page stopped: its web process crashed; loading it again.\n";
const GIVING_UP =
    "zentally: the page stopped: its web process crashed; it stopped three times within a minute " +
    "and is not loaded again.\n";

let session;
let browser;
let stderrFile;

before(async () => {
    // Written by launch.sh; the scratch folder is only known once the session stands.
    stderrFile = path.join(tmpdir(), `zentally-webprocess-${process.pid}.stderr`);
    session = await startProgram({ TZ: "UTC", ZT_E2E_STDERR_FILE: stderrFile });
    browser = session.browser;
});

after(async () => {
    if (session) await session.stop();
    rmSync(stderrFile, { force: true });
});

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
const notice = () =>
    browser.execute(() => document.querySelector("main [role=status]")?.textContent ?? null);
const logged = () => (existsSync(stderrFile) ? readFileSync(stderrFile, "utf8") : "");

async function clickButton(text) {
    const button = await browser.$(`button=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

async function sql(command, query, values = []) {
    const db = await session.invoke("plugin:sql|load", { db: "sqlite:sku_costs.db" });
    assert.equal(db.ok, true, db.message);
    const done = await session.invoke(`plugin:sql|${command}`, { db: db.value, query, values });
    assert.equal(done.ok, true, done.message);
    return done.value;
}

// Kills the page's web process; answers the time of the kill and the process id it had.
function killWebProcess() {
    const pid = webProcessPid(session.pid());
    assert.ok(pid, "the program has a web process");
    process.kill(pid, "SIGKILL");
    return { at: Date.now(), pid };
}

// The page of a new web process, loaded again after the kill of `killed`, driven by a new session
// (WebKit ended the one before with the page).
async function reloadedPage(killed) {
    await waitFor(() => {
        const pid = webProcessPid(session.pid());
        return pid !== null && pid !== killed.pid;
    }, "a new web process");
    browser = await session.reattach();
    await waitFor(
        () => browser.execute(() => document.readyState === "complete" && !window.__beforeTheKill),
        "the page to load again",
    );
}

// How soon the month is back depends on the machine; the time is reported, not checked.
test("a month saved before the kill is back, with the notice", async (t) => {
    await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
    const sample = await session.invoke("parse_sample_reports", {});
    assert.equal(sample.ok, true);
    await sql(
        "execute",
        `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
     VALUES (1, 'amazon', '2026-08', 'August 2026', $1, '2026-09-01T10:00:00Z')`,
        [JSON.stringify(sample.value)],
    );
    // the page at launch says nothing of a reload
    assert.equal(await notice(), null);
    await browser.execute(() => {
        window.__beforeTheKill = true;
    });

    const killed = killWebProcess();
    await reloadedPage(killed);
    await waitFor(async () => (await notice()) === NOTICE, "the notice");
    await clickButton("Dashboard");
    await waitFor(async () => (await heading()) === "August 2026", "the saved month");
    const took = Date.now() - killed.at;
    t.diagnostic(`the month was back ${took} ms after the kill`);
    await browser.saveScreenshot(path.join(output, "webprocess-1-reloaded.png"));

    assert.equal(logged(), RELOADING);
    // the marker is off the address, and the notice goes when dismissed
    assert.equal(await browser.getUrl(), "app://localhost/index.html");
    await (await browser.$("button[aria-label=Dismiss]")).click();
    await waitFor(async () => (await notice()) === null, "the notice to go");
});

test("a call the dead page left pending wedges nothing", async () => {
    // a query of a second or two, still running on a worker when the page goes, with an answer
    // large enough that the program would keep it for the page
    await browser.execute(() => {
        window.__beforeTheKill = true;
        window.__answered = false;
        const bridge = window.__ZENTALLY__;
        bridge
            .invoke("plugin:sql|load", { db: "sqlite:sku_costs.db" })
            .then((db) =>
                bridge.invoke("plugin:sql|select", {
                    db,
                    query: `WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000000)
                  SELECT count(*) AS c, printf('%.*c', 2000000, 'x') AS big FROM n`,
                    values: [],
                }),
            )
            .finally(() => {
                window.__answered = true;
            });
    });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await browser.execute(() => window.__answered), false);
    const killed = killWebProcess();
    await reloadedPage(killed);
    await waitFor(async () => (await notice()) === NOTICE, "the notice");
    // the new page's calls are answered, the database's among them
    assert.deepEqual(await session.invoke("plugin:app|version", {}), { ok: true, value: "3.10.1" });
    assert.deepEqual(await sql("select", "SELECT count(*) AS n FROM reports"), [{ n: 1 }]);
    assert.equal(logged(), RELOADING.repeat(2));
});

test("a third ending within a minute stops the reloading with a native message", async () => {
    const killed = killWebProcess();
    const dialog = await waitFor(dialogWindowId, "the message");
    saveScreenScreenshot(path.join(output, "webprocess-2-gave-up.png"));
    assert.equal(logged(), RELOADING.repeat(2) + GIVING_UP);
    // no page is loaded again
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(
        webProcessPid(session.pid()) === null || webProcessPid(session.pid()) === killed.pid,
        true,
    );

    // closing the message closes the program
    typeInto(session, dialog, "<Return>");
    const exitFile = path.join(session.scratch, "exit-status");
    const status = await waitFor(
        () => (existsSync(exitFile) ? readFileSync(exitFile, "utf8").trim() : null),
        "the program to exit",
    );
    assert.equal(status, "0");
});
