// Times the real window on a generated Amazon month against the headless parse of the same two
// files in the same run, each the first parse of its process as the window's is, for each
// catalogue size asked for (--skus 20000,5000). One walk through the program per run:
//   - click → cost dialog usable: from the click on "Calculate net profit" to the first frame that
//     shows the dialog's first cost field, in the page's own clock; the longest frame gap
//     meanwhile, from requestAnimationFrame timestamps collected in the page;
//   - a digit typed (through the X server) into cost fields of the dialog and of the SKU cost
//     manager: from the key's keydown to the end of the first frame drawn after its input event;
//   - the longest frame after the parse's answer reached the page, while the dialog opens, and
//     for "Save & view dashboard", "Edit SKU costs", "Skip for now", opening the manager and
//     switching views (each from the click until the view has settled);
//     beside the longest frame of a full redraw of the window (their peer);
//   - frames a second while a list is scrolled 96 px a frame: the dialog, the manager, the
//     dashboard's SKU table and the saved reports (600 months saved beforehand), beside the page
//     at rest and a static list of plain markup scrolled the same way (their peers);
//   - the web process's peak resident memory over the walk;
//   - first view with that month saved: from the start of the program's page to its first
//     contentful paint, and from the start of the program's process.
// Run under an X server (bench/window/run.sh starts xvfb-run):
//   node bench/window/run.mjs [--skus 20000,5000] [--orders 342000] [--rows 300000] [--repeat 2]
//                             [--keys 20] [--scroll-seconds 2] [--dir DIR] [--check]
// --check exits 1 when a goal is missed (GOALS below).
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import {
    dragFiles,
    firstAccount,
    startProgram,
    typeInto,
    waitFor,
    webProcessPid,
    windowId,
} from "../../e2e/session.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: opts } = parseArgs({
    options: {
        build: { type: "string", default: path.join(root, "build") },
        skus: { type: "string", default: "20000,5000" },
        orders: { type: "string", default: "342000" },
        rows: { type: "string", default: "300000" },
        repeat: { type: "string", default: "2" },
        keys: { type: "string", default: "20" },
        "scroll-seconds": { type: "string", default: "2" },
        dir: { type: "string" },
        check: { type: "boolean", default: false },
    },
});
const build = path.resolve(opts.build);
const repeat = Math.max(1, Number(opts.repeat));
const keyCount = Math.max(1, Number(opts.keys));
const scrollSeconds = Number(opts["scroll-seconds"]);
const env = { TZ: "UTC", GSETTINGS_BACKEND: "memory" };
const SAVED_MONTHS = 600;

const GOALS = {
    dialogRatio: 1.3, // click → dialog usable, times the headless parse
    gapRatio: 1.1, // longest frame gap click → dialog, times the parse
    keyMedian: 0.05,
    keyWorst: 0.15,
    held: 0.2, // longest frame after the parse, each step
    fps: 50,
    memory: 1024, // MB, the web process's peak resident memory
    view: 0.5, // first view of the saved month
};

function generate(dir, skus) {
    mkdirSync(dir, { recursive: true });
    const summary = execFileSync(
        path.join(build, "gen_amazon_reports"),
        [
            "--out",
            dir,
            "--order-lines",
            opts.orders,
            "--transaction-rows",
            opts.rows,
            "--skus",
            String(skus),
        ],
        { encoding: "utf8" },
    );
    const files = {
        orders: path.join(dir, "orders.txt"),
        transactions: path.join(dir, "transactions.csv"),
    };
    for (const file of Object.values(files)) readFileSync(file); // into the page cache
    return { files, summary: JSON.parse(summary) };
}

// One zentally-headless on `dataHome` answering `requests` one after another: the seconds and the
// answer line of each.
function headless(requests, dataHome) {
    return new Promise((resolve, reject) => {
        const child = spawn(path.join(build, "zentally-headless"), [], {
            env: { ...process.env, ...env, XDG_DATA_HOME: dataHome },
            stdio: ["pipe", "pipe", "inherit"],
        });
        const answers = [];
        let pending = [];
        let started = 0;
        const ask = () => {
            started = performance.now();
            child.stdin.write(
                `${JSON.stringify({ id: answers.length, ...requests[answers.length] })}\n`,
            );
        };
        child.stdout.on("data", (chunk) => {
            for (let newline = chunk.indexOf(10); newline >= 0; newline = chunk.indexOf(10)) {
                const seconds = (performance.now() - started) / 1000;
                const line = Buffer.concat([...pending, chunk.subarray(0, newline)]);
                pending = [];
                chunk = chunk.subarray(newline + 1);
                if (!line.subarray(0, 40).toString().includes('"ok":true')) {
                    child.kill();
                    reject(new Error(`the headless host failed: ${line.subarray(0, 300)}`));
                    return;
                }
                answers.push({ seconds, line });
                if (answers.length < requests.length) ask();
                else child.stdin.end();
            }
            pending.push(chunk);
        });
        child.on("exit", () => resolve(answers));
        child.on("error", reject);
        ask();
    });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The driver's requests wait for the window's main thread; one that times out meanwhile is sent
// again.
function patient(browser, script, ...args) {
    return waitFor(
        () =>
            browser.execute(script, ...args).then(
                (value) => ({ value }),
                (e) => {
                    if (/timed out/i.test(String(e?.message))) return null;
                    throw e;
                },
            ),
        "the page to answer",
        300000,
    ).then((r) => r.value);
}

// Collected in the page: frame timestamps, clicks, the answer of the parse (the page's JSON.parse
// of a large text), the first frame that shows the cost dialog usable, and each typed key.
function instrument(browser) {
    return browser.execute(() => {
        const bench = {
            frames: [],
            click: null,
            answer: null,
            answerRead: null,
            dialog: null,
            keys: [],
        };
        window.__bench = bench;
        const frame = (t) => {
            bench.frames.push(t);
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        // The runtime reads each answer with JSON.parse (a large one after a frame); the first read
        // of a report after the click is the parse's answer arriving.
        const parse = JSON.parse;
        JSON.parse = function (text, reviver) {
            if (
                bench.click !== null &&
                bench.answer === null &&
                typeof text === "string" &&
                text.length > 1e4 &&
                text.includes('"skuBreakdown"')
            ) {
                bench.answer = performance.now();
                const value = parse.call(this, text, reviver);
                bench.answerRead = performance.now() - bench.answer;
                return value;
            }
            return parse.call(this, text, reviver);
        };
        document.addEventListener(
            "click",
            (e) => {
                const button = e.target.closest && e.target.closest("button");
                if (
                    bench.click === null &&
                    button &&
                    button.textContent.includes("Calculate net profit")
                ) {
                    bench.click = performance.now();
                }
            },
            true,
        );
        const usable = () => document.querySelector("[role=dialog] tbody tr[data-index] input");
        const seen = new MutationObserver(() => {
            if (bench.click === null || !usable()) return;
            seen.disconnect();
            requestAnimationFrame(() => {
                bench.dialog = performance.now();
            });
        });
        seen.observe(document.body, { childList: true, subtree: true });
        // A key's time is its keydown's: the event's own time stamp (taken as the window got the
        // key, so a wait for a busy page counts) or, when that is not earlier, the moment the
        // page handles it. It is on screen once the frame after its input event is drawn, that
        // is when a task queued from that frame's callback runs.
        let down = null;
        const stamp = (e) =>
            e.timeStamp > performance.now() + 1e6
                ? e.timeStamp - performance.timeOrigin
                : e.timeStamp;
        document.addEventListener(
            "keydown",
            (e) => (down = Math.min(stamp(e), performance.now())),
            true,
        );
        document.addEventListener(
            "input",
            (e) => {
                const at = down;
                down = null;
                requestAnimationFrame(() => {
                    const channel = new MessageChannel();
                    channel.port1.onmessage = () =>
                        bench.keys.push({
                            down: at,
                            shown: performance.now(),
                            value: e.target.value,
                        });
                    channel.port2.postMessage(0);
                });
            },
            true,
        );
    });
}

// The longest wait for a frame after `since`, in the page's clock: between two frames, or from
// `since` to the first frame after it. (A page with nothing to draw may go without frames a while
// before the click; that wait is no frame held by what the click started.)
const longestGap = (browser, since) =>
    patient(
        browser,
        (since) => {
            const f = window.__bench.frames;
            let gap = 0;
            for (let i = f.length - 1; i > 0 && f[i] > since; i--)
                gap = Math.max(gap, f[i] - Math.max(f[i - 1], since));
            // A frame still held now counts as well.
            return Math.max(gap, f.length ? performance.now() - f[f.length - 1] : 0) / 1000;
        },
        since,
    );

const now = (browser) => patient(browser, () => performance.now());

// Runs `action`, waits for `settled` in the page and a further half second, and answers the
// longest frame meanwhile.
async function held(browser, action, settled, what) {
    const since = await now(browser);
    await action();
    await waitFor(() => patient(browser, settled), what, 300000);
    await sleep(500);
    return longestGap(browser, since);
}

async function click(browser, selector) {
    const button = await browser.$(selector);
    await button.waitForClickable({ timeout: 60000 });
    await button.click();
}

const inDialog = () => Boolean(document.querySelector("[role=dialog] tbody tr[data-index] input"));
const noDialog = () => !document.getElementById("cost-entry-title");
const onDashboard = () => Boolean(document.querySelector("[data-table=sku] tr[data-index]"));
const inManager = () =>
    !document.querySelector("[role=dialog]") &&
    Boolean(document.querySelector("main input[aria-label^='Cost price of ']"));
const onUpload = () => Boolean(document.querySelector("li[aria-posinset]"));

// Types `count` digits into the first drawn cost price fields of `scope`, four to a field, one
// key at a time at a typist's pace: the seconds from keydown to screen of each.
async function typeDigits(session, scope, count) {
    const { browser } = session;
    const labels = await patient(
        browser,
        (scope) =>
            [...document.querySelectorAll(`${scope} input[aria-label^='Cost price of ']`)]
                .slice(0, 8)
                .map((i) => i.getAttribute("aria-label")),
        scope,
    );
    const id = await waitFor(windowId, "the window in the X tree");
    const before = await patient(browser, () => window.__bench.keys.length);
    for (let k = 0; k < count; k++) {
        if (k % 4 === 0) {
            await patient(
                browser,
                (label) => {
                    const input = document.querySelector(`input[aria-label="${label}"]`);
                    input.focus();
                    input.select();
                },
                labels[(k / 4) % labels.length],
            );
        }
        typeInto(session, id, String((k % 9) + 1));
        await sleep(150);
    }
    const keys = await waitFor(
        () =>
            patient(
                browser,
                (n) => (window.__bench.keys.length >= n ? window.__bench.keys : null),
                before + count,
            ),
        "every key on screen",
        60000,
    );
    return keys.slice(before).map((k) => (k.shown - k.down) / 1000);
}

// Frames a second while the scroll box around `rowSelector`'s rows is scrolled 96 px a frame, and
// whether rows were drawn under the view at the end.
function scrollRate(browser, rowSelector) {
    return browser.executeAsync(
        (rowSelector, seconds, done) => {
            let box = document.querySelector(rowSelector);
            while (
                box &&
                !(
                    /(auto|scroll)/.test(getComputedStyle(box).overflowY) &&
                    box.scrollHeight > box.clientHeight
                )
            ) {
                box = box.parentElement;
            }
            if (!box) return done({ fps: 0, rows: false, error: "no scroll box" });
            box.scrollIntoView({ block: "nearest" });
            box.scrollTop = 0;
            const times = [];
            let longest = 0;
            const start = performance.now();
            const step = (t) => {
                if (times.length) longest = Math.max(longest, t - times[times.length - 1]);
                times.push(t);
                const end = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
                if (t - start < seconds * 1000 && !end) {
                    box.scrollTop += 96;
                    requestAnimationFrame(step);
                    return;
                }
                const r = box.getBoundingClientRect();
                const under = document.elementFromPoint(
                    r.left + r.width / 3,
                    r.top + r.height * 0.7,
                );
                done({
                    fps: ((times.length - 1) * 1000) / (times[times.length - 1] - times[0]),
                    longest: longest / 1000,
                    rows: Boolean(under && under.closest("[data-index]")),
                    frames: times.length,
                });
            };
            requestAnimationFrame(step);
        },
        rowSelector,
        scrollSeconds,
    );
}

// The peer of the lists: 2,000 rows drawn once as plain markup, each a code and four fields as the
// cost dialog's, in a box of the dialog's size over the page; scrolling it costs only the drawing.
function staticList() {
    const box = document.createElement("div");
    box.id = "bench-static";
    box.style.cssText =
        "position:fixed;inset:7.5vh 15vw;overflow-y:auto;z-index:9999;background:white;padding:0 24px";
    const field = '<td><input class="w-24 rounded-md border px-2 py-1 text-right"></td>';
    const rows = [];
    for (let i = 0; i < 2000; i++) {
        rows.push(
            `<tr data-index="${i}" class="border-t border-neutral-100"><td class="py-2"><div class="font-medium">SKU-${i}</div><div class="text-xs text-neutral-500">Product ${i}</div></td>${field.repeat(4)}<td class="text-right">₹${i}.00</td></tr>`,
        );
    }
    box.innerHTML = `<table class="w-full text-sm"><tbody>${rows.join("")}</tbody></table>`;
    document.body.append(box);
}

// Frames a second of the page at rest, the peer of the scrolling figures: what the window draws
// on this machine when nothing changes.
function idleRate(browser) {
    return browser.executeAsync(
        (seconds, done) => {
            const times = [];
            const step = (t) => {
                times.push(t);
                if (t - times[0] < seconds * 1000) requestAnimationFrame(step);
                else done(((times.length - 1) * 1000) / (t - times[0]));
            };
            requestAnimationFrame(step);
        },
        Math.max(0.5, scrollSeconds),
    );
}

// The peak and current resident memory (MB) of the program's web process.
function webProcessMemory(programPid) {
    const pid = webProcessPid(programPid);
    if (pid === null) return { peak: 0, rss: 0 };
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const mb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0) / 1024;
    return { peak: mb("VmHWM"), rss: mb("VmRSS") };
}

async function slotCentre(browser, slot) {
    return browser.execute((id) => {
        const r = document.querySelector(`[data-slot="${id}"]`).getBoundingClientRect();
        return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 24) };
    }, slot);
}

const slotText = (browser, slot) =>
    browser.execute((id) => document.querySelector(`[data-slot="${id}"]`)?.innerText ?? "", slot);

// First contentful paint of the page, in its own clock, and the page's start in epoch
// milliseconds.
async function firstView(browser) {
    return waitFor(
        () =>
            browser.execute(() => {
                const paint = performance.getEntriesByName("first-contentful-paint")[0];
                return paint ? { paint: paint.startTime, origin: performance.timeOrigin } : null;
            }),
        "the first contentful paint",
        60000,
    );
}

// Saves `SAVED_MONTHS` small months (the sample reports') for the first account, older than any
// month calculated later, so that the saved reports list is long.
async function saveOldMonths(session) {
    const { ok, db, account } = await firstAccount(session);
    const report = await ok("parse_sample_reports", {});
    await ok("plugin:sql|execute", {
        db,
        query: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $3)
      INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
      SELECT $1, 'amazon', printf('%04d-%02d', 1950 + i / 12, i % 12 + 1), 'Saved month ' || i, $2,
        '2025-01-01T00:00:00Z' FROM n`,
        values: [account, JSON.stringify(report), SAVED_MONTHS],
    });
}

// One program run on `dataHome`: the first view, then (with `files`) Calculate on the two files
// and the walk through the program.
async function windowRun(dataHome, files) {
    const startFile = path.join(dataHome, "..", `program-start-${path.basename(dataHome)}`);
    rmSync(startFile, { force: true });
    const session = await startProgram({ ...env, ZT_E2E_START_FILE: startFile }, { dataHome });
    const { browser } = session;
    const result = {};
    try {
        const view = await firstView(browser);
        result.view = view.paint / 1000;
        if (existsSync(startFile)) {
            const started = Number(readFileSync(startFile, "utf8").trim()) / 1e6;
            result.viewFromProcess = (view.origin + view.paint - started) / 1000;
        }
        if (files) await walk(session, files, result);
        const status = await session.close();
        if (status !== "0") throw new Error(`the program ended with status ${status}`);
    } finally {
        await session.stop();
    }
    return result;
}

async function walk(session, files, result) {
    const { browser } = session;
    const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
    await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
    await saveOldMonths(session);
    await (await browser.$("button*=All Orders flat file")).click();
    await waitFor(async () => (await heading()) === "Upload Amazon reports", "the Amazon slots");
    for (const slot of ["orders", "transactions"]) {
        const at = await slotCentre(browser, slot);
        await dragFiles(session, "drop", at.x, at.y, [files[slot]]);
        await waitFor(
            async () => (await slotText(browser, slot)).includes("rows detected"),
            `the ${slot} count`,
            120000,
        );
    }
    const button = await browser.$("button=Calculate net profit");
    await button.waitForClickable({ timeout: 10000 });
    await instrument(browser);
    await button.click();
    const bench = await waitFor(
        () => patient(browser, () => (window.__bench.dialog === null ? null : window.__bench)),
        "the cost dialog",
        300000,
    );
    await sleep(500);
    result.dialog = (bench.dialog - bench.click) / 1000;
    {
        let gap = 0;
        const frames = bench.frames.filter((t) => t <= bench.dialog);
        frames.push(bench.dialog);
        for (let i = 1; i < frames.length; i++) {
            if (frames[i] >= bench.click) gap = Math.max(gap, frames[i] - frames[i - 1]);
        }
        result.gap = gap / 1000;
    }
    const held_ = {};
    held_["the dialog opening"] =
        bench.answer === null ? undefined : await longestGap(browser, bench.answer);
    const keys = { dialog: await typeDigits(session, "[role=dialog]", keyCount) };
    const fps = { "the dialog": await scrollRate(browser, "[role=dialog] tbody tr[data-index]") };
    held_['"Save & view dashboard"'] = await held(
        browser,
        () => click(browser, "button=Save & view dashboard"),
        () =>
            !document.getElementById("cost-entry-title") &&
            Boolean(document.querySelector("[data-table=sku] tr[data-index]")),
        "the dashboard",
    );
    fps["the dashboard's SKU table"] = await scrollRate(browser, "[data-table=sku] tr[data-index]");
    held_['"Edit SKU costs"'] = await held(
        browser,
        () => click(browser, "button=Edit SKU costs"),
        inDialog,
        "the dialog",
    );
    held_['"Skip for now"'] = await held(
        browser,
        () => click(browser, "button=Skip for now"),
        () =>
            !document.getElementById("cost-entry-title") &&
            Boolean(document.querySelector("[data-table=sku] tr[data-index]")),
        "the dashboard",
    );
    const nav = (label) => async () => {
        const button = await browser.$("aside").$(`button=${label}`);
        await button.waitForClickable({ timeout: 60000 });
        await button.click();
    };
    held_["opening the manager"] = await held(browser, nav("SKU costs"), inManager, "the manager");
    keys.manager = await typeDigits(session, "main", keyCount);
    fps["the manager"] = await scrollRate(browser, "main tbody tr[data-index]");
    const switches = [];
    switches.push(await held(browser, nav("Dashboard"), onDashboard, "the dashboard"));
    switches.push(await held(browser, nav("Upload reports"), onUpload, "the upload screen"));
    fps["the saved reports"] = await scrollRate(browser, "li[aria-posinset]");
    switches.push(await held(browser, nav("SKU costs"), inManager, "the manager"));
    switches.push(await held(browser, nav("Dashboard"), onDashboard, "the dashboard"));
    held_["switching views"] = Math.max(...switches);
    // The peer of the held frames: the whole window laid out and drawn again, nothing else.
    held_["a full redraw (the peer)"] = await held(
        browser,
        () =>
            browser.execute(() => {
                document.body.style.letterSpacing =
                    document.body.style.letterSpacing === "" ? "0.01px" : "";
            }),
        () => true,
        "the redraw",
    );
    result.answerRead = bench.answerRead === null ? undefined : bench.answerRead / 1000;
    result.keys = keys;
    result.fps = fps;
    result.held = held_;
    result.memory = webProcessMemory(session.pid());
    result.idle = await idleRate(browser);
    await browser.execute(staticList);
    result.fps["a static list (the peer)"] = await scrollRate(
        browser,
        "#bench-static tr[data-index]",
    );
    await browser.execute(() => document.getElementById("bench-static").remove());
}

const best = (list) => Math.min(...list);
const median = (list) => {
    const s = [...list].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const s = (x) => (x === undefined ? "   n/a" : `${x.toFixed(3)} s`);
const ms = (x) => `${(x * 1000).toFixed(0).padStart(4)} ms`;
const pad = (text, n) => text.padEnd(n);

async function measure(scratch, skus) {
    const dir = opts.dir
        ? path.join(opts.dir, `skus-${skus}`)
        : path.join(scratch, `month-${skus}`);
    const { files, summary } = generate(dir, skus);
    const mb = (f) => (statSync(f).size / 1e6).toFixed(0);
    const grouped = (n) => n.toLocaleString("en-IN");
    const runs = [];
    const homes = [];
    for (let i = 0; i < repeat; i++) {
        const dataHome = path.join(scratch, `data-${skus}-${i}`);
        mkdirSync(dataHome);
        homes.push(dataHome);
        runs.push(await windowRun(dataHome, files));
    }
    const views = [];
    for (let i = 0; i < repeat; i++) views.push(await windowRun(homes[0], null));
    const parseRequest = {
        cmd: "parse_amazon_reports",
        args: { ordersReportPath: files.orders, transactionsReportPath: files.transactions },
    };
    // Each Calculate in the window is the first parse of its program, so the peer is too: every
    // headless run, once started (its first answer), parses in fresh memory (cold), and then once
    // more (warm, for comparison).
    const ready = { cmd: "plugin:app|version", args: {} };
    const cold = [];
    const warm = [];
    let skuRows = 0;
    for (let i = 0; i < repeat; i++) {
        const [, first, second] = await headless([ready, parseRequest, parseRequest], homes[0]);
        cold.push(first);
        warm.push(second);
        if (i === 0) skuRows = JSON.parse(first.line).value.skuBreakdown.length;
    }

    const parse = best(cold.map((a) => a.seconds));
    const dialog = best(runs.map((r) => r.dialog));
    const gap = best(runs.map((r) => r.gap));
    const view = best(views.map((r) => r.view));
    const fromProcess = views.every((r) => r.viewFromProcess !== undefined)
        ? best(views.map((r) => r.viewFromProcess))
        : undefined;
    const missed = [];
    const goal = (ok, text) => {
        if (!ok) missed.push(text);
        return ok ? "met" : "MISSED";
    };
    console.log(
        `\n${grouped(skuRows)} SKUs (catalogue of ${grouped(skus)}), ${grouped(summary.distinctOrders)} orders: ` +
            `${grouped(summary.orderLines)} order lines (${mb(files.orders)} MB), ${grouped(summary.transactionRows)} transaction rows (${mb(files.transactions)} MB); ` +
            `report ${(cold[0].line.length / 1e6).toFixed(1)} MB`,
    );
    console.log(`best of ${repeat} runs (keys: all runs together; memory: the highest):`);
    console.log(
        `  headless parse                         ${s(parse)}  (the first of its process; then warm ${s(best(warm.map((a) => a.seconds)))})`,
    );
    console.log(
        `  click → cost dialog usable             ${s(dialog)}  ${(dialog / parse).toFixed(2)}x the parse   goal ≤ ${GOALS.dialogRatio}x  ${goal(dialog <= GOALS.dialogRatio * parse, "dialog")}`,
    );
    console.log(
        `  longest frame gap meanwhile            ${s(gap)}  ${(gap / parse).toFixed(2)}x the parse   goal ≤ ${GOALS.gapRatio}x  ${goal(gap <= GOALS.gapRatio * parse, "gap")}`,
    );
    for (const list of ["dialog", "manager"]) {
        const all = runs.flatMap((r) => r.keys[list]);
        const m = median(all);
        const w = Math.max(...all);
        console.log(
            `  ${pad(`a digit typed, ${list}`, 38)} median ${ms(m)}, worst ${ms(w)} of ${all.length}   goal ≤ 50 / 150 ms  ${goal(m <= GOALS.keyMedian && w <= GOALS.keyWorst, `keys ${list}`)}`,
        );
    }
    for (const step of Object.keys(runs[0].held)) {
        const values = runs.map((r) => r.held[step]).filter((v) => v !== undefined);
        const v = values.length ? best(values) : undefined;
        const peer = step.includes("the peer");
        const read = runs.map((r) => r.answerRead).filter((x) => x !== undefined);
        const note =
            step === "the dialog opening" && read.length
                ? ` (the runtime's JSON.parse of the answer ${ms(best(read)).trim()})`
                : "";
        console.log(
            `  ${pad(`longest frame, ${step}`, 38)} ${v === undefined ? "   n/a" : ms(v)}` +
                (peer
                    ? ""
                    : `   goal ≤ 200 ms  ${v === undefined ? "n/a" : goal(v <= GOALS.held, step)}`) +
                note,
        );
    }
    const idle = Math.max(...runs.map((r) => r.idle));
    console.log(
        `  ${pad("the page at rest (the peer)", 38)} ${idle.toFixed(1).padStart(5)} frames/s`,
    );
    for (const list of Object.keys(runs[0].fps)) {
        const rates = runs.map((r) => r.fps[list]);
        const top = rates.reduce((a, b) => (b.fps > a.fps ? b : a));
        const drawn = rates.every((r) => r.rows);
        const peer = list.includes("the peer");
        console.log(
            `  ${pad(`scrolling ${list}`, 38)} ${top.fps.toFixed(1).padStart(5)} frames/s (longest ${ms(top.longest)}, rows drawn under the view: ${drawn ? "yes" : "NO"})` +
                (peer
                    ? ""
                    : `   goal ≥ 50  ${goal(top.fps >= GOALS.fps && drawn, `scroll ${list}`)}`),
        );
    }
    const peak = Math.max(...runs.map((r) => r.memory.peak));
    console.log(
        `  web process, peak resident             ${peak.toFixed(0)} MB (at the end ${Math.max(...runs.map((r) => r.memory.rss)).toFixed(0)} MB)   goal ≤ 1,024 MB  ${goal(peak > 0 && peak <= GOALS.memory, "memory")}`,
    );
    console.log(
        `  first view, saved month                ${s(view)}  from the page's start   goal ≤ 0.5 s  ${goal(view <= GOALS.view, "view")}`,
    );
    console.log(
        `                                         ${s(fromProcess)}  from the program's start`,
    );
    const every = (key) => runs.map((r) => r[key]?.toFixed(3)).join(" ");
    console.log(
        `  every run: parse ${cold.map((a) => a.seconds.toFixed(3)).join(" ")}; dialog ${every("dialog")}; gap ${every("gap")}; ` +
            `view ${views.map((r) => r.view.toFixed(3)).join(" ")}; held ${runs
                .map((r) =>
                    Object.values(r.held)
                        .map((v) => (v === undefined ? "n/a" : v.toFixed(3)))
                        .join("/"),
                )
                .join(" ")}; ` +
            `fps ${runs
                .map((r) =>
                    Object.values(r.fps)
                        .map((v) => v.fps.toFixed(0))
                        .join("/"),
                )
                .join(" ")}`,
    );
    return missed;
}

async function main() {
    const scratch = mkdtempSync(path.join(tmpdir(), "zt-bench-window-"));
    try {
        const missed = [];
        for (const skus of opts.skus.split(",").map(Number))
            missed.push(...(await measure(scratch, skus)));
        if (opts.check && missed.length > 0) {
            console.log(`\ngoals missed: ${missed.join(", ")}`);
            process.exitCode = 1;
        }
    } finally {
        rmSync(scratch, {
            recursive: true,
            force: true,
            maxRetries: 10,
            retryDelay: 100,
        });
    }
}

await main();
