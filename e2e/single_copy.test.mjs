// One window per data folder: a second start on the folder a running window uses brings that
// window back to the front and ends with status 0, and the one window goes on saving; copies on
// different data folders run side by side.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { WAIT_MS, dropOnSlot, here, output, program, startProgram, waitFor, windowId } from "./session.mjs";

const env = { TZ: "UTC" };

let folder;
let dataHome;
let session;
let other;
let browser;

before(() => {
    folder = mkdtempSync(path.join(tmpdir(), "zentally-single-"));
    dataHome = path.join(folder, "data");
});

after(async () => {
    if (other) await other.stop();
    if (session) await session.stop();
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);

async function shot(name) {
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await browser.saveScreenshot(path.join(output, `single-copy-${name}.png`));
}

function xwindow(id, step) {
    const helper = path.join(session.scratch, "xwindow");
    if (!existsSync(helper)) {
        execFileSync("cc", ["-O1", "-o", helper, path.join(here, "xwindow.c"), "-lX11"]);
    }
    return execFileSync(helper, [id, step], { encoding: "utf8" }).trim();
}

// The program's top-level windows titled Zentally.
function zentallyWindows() {
    const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
    return tree.split("\n").filter((l) => /^\s*0x[0-9a-f]+ "Zentally": \(/.test(l)).length;
}

// A second start of the program on `home`, as a seller's second click on its icon.
function startAgain(home) {
    return spawnSync(program, [], {
        env: { ...process.env, ...env, XDG_DATA_HOME: home },
        encoding: "utf8",
        timeout: WAIT_MS,
    });
}

async function clickButton(text) {
    const button = await browser.$(`button=${text}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

test("a second start on the same data folder brings the window to the front and ends with 0", async () => {
    session = await startProgram(env, { dataHome });
    browser = session.browser;
    await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
    const id = await waitFor(windowId, "the window in the X tree");
    // Out of sight, as when minimised, with the keyboard elsewhere.
    xwindow(id, "hide");
    await waitFor(() => xwindow(id, "state") === "hidden", "the window to be hidden");

    const second = startAgain(dataHome);
    assert.equal(second.status, 0, second.stderr);
    assert.equal(
        second.stderr,
        `Zentally is already running on the data folder ${path.join(dataHome, "com.zentally.app")}; ` +
            "its window is now in front.\n",
    );
    assert.equal(xwindow(id, "state"), "viewable focused");
    assert.equal(zentallyWindows(), 1);
    assert.equal(await heading(), "Which marketplace?");
    await shot("1-in-front");
});

test("a month calculated afterwards is saved and listed in the one window", async () => {
    const reports = path.join(folder, "reports");
    mkdirSync(reports);
    const written = await session.invoke("write_sample_files_to", { dir: reports });
    assert.equal(written.ok, true, written.message);
    const [orders, payments] = written.value;
    await (await browser.$("button*=All Orders flat file")).click();
    await waitFor(async () => (await heading()) === "Upload Amazon reports", "the Amazon slots");
    await dropOnSlot(session, "orders", orders);
    await dropOnSlot(session, "transactions", payments);
    await clickButton("Calculate net profit");
    await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
    await clickButton("Skip for now");
    await waitFor(async () => (await heading()) === "August 2026", "the dashboard");
    await clickButton("Upload reports");
    const saved = await waitFor(
        () =>
            browser.execute(() =>
                [...document.querySelectorAll("main section li")].map(
                    (li) => li.innerText.trim().split("\n")[0],
                ),
            ),
        "the saved reports list",
    );
    assert.deepEqual(saved, ["August 2026"]);
    await shot("2-saved-month");
});

test("copies on different data folders both run, and each closes with 0", async () => {
    other = await startProgram(env);
    await waitFor(
        () =>
            other.browser.execute(
                () => document.querySelector("h1")?.textContent === "Which marketplace?",
            ),
        "the other copy's upload screen",
    );
    assert.equal(zentallyWindows(), 2);
    assert.deepEqual(await other.invoke("plugin:app|version", {}), { ok: true, value: "3.10.1" });
    assert.deepEqual(await session.invoke("plugin:app|version", {}), { ok: true, value: "3.10.1" });
    assert.equal(await other.close(), "0");
    await other.stop();
    other = null;
    assert.equal(await session.close(), "0");
    await session.stop();
    session = null;

    // Once the window has closed, the folder is free for the next start.
    session = await startProgram(env, { dataHome });
    browser = session.browser;
    await waitFor(
        async () => (await heading()) === "Which marketplace?",
        "the upload screen again",
    );
    assert.equal(await session.close(), "0");
});
