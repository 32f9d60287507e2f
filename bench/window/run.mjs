// Times the real window on a generated Amazon month against the headless parse of the same two
// files in the same run, each the first parse of its process as the window's is:
//   - click → cost dialog: from the click on "Calculate net profit" to the first frame that shows
//     the cost dialog, in the page's own clock;
//   - the longest frame gap meanwhile, from requestAnimationFrame timestamps collected in the page;
//   - first view with that month saved: from the start of the program's page to its first
//     contentful paint (the shell; the restore shows an empty background before it), and from
//     the start of the program's process.
// Run under an X server (bench/window/run.sh starts xvfb-run):
//   node bench/window/run.mjs [--orders 300000] [--rows 300000] [--repeat 3] [--dir DIR] [--check]
// --check exits 1 when a goal is missed: click → dialog at most 1.3 × the parse, longest frame gap
// at most 1.1 × the parse, first view at most 0.5 s.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { dragFiles, startProgram, waitFor } from "../../e2e/session.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: opts } = parseArgs({
  options: {
    build: { type: "string", default: path.join(root, "build") },
    orders: { type: "string", default: "300000" },
    rows: { type: "string", default: "300000" },
    repeat: { type: "string", default: "3" },
    dir: { type: "string" },
    check: { type: "boolean", default: false },
  },
});
const build = path.resolve(opts.build);
const repeat = Math.max(1, Number(opts.repeat));
const env = { TZ: "UTC", GSETTINGS_BACKEND: "memory" };

function generate(dir) {
  mkdirSync(dir, { recursive: true });
  execFileSync(path.join(build, "gen_amazon_reports"), [
    "--out",
    dir,
    "--order-lines",
    opts.orders,
    "--transaction-rows",
    opts.rows,
  ]);
  const files = {
    orders: path.join(dir, "orders.txt"),
    transactions: path.join(dir, "transactions.csv"),
  };
  for (const file of Object.values(files)) readFileSync(file); // into the page cache
  return files;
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
      child.stdin.write(`${JSON.stringify({ id: answers.length, ...requests[answers.length] })}\n`);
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

// Collected in the page: frame timestamps, the click and the first frame that shows the dialog.
function instrument(browser) {
  return browser.execute(() => {
    const bench = { frames: [], click: null, dialog: null, stop: false };
    window.__bench = bench;
    const frame = (t) => {
      bench.frames.push(t);
      if (!bench.stop) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    document.addEventListener(
      "click",
      (e) => {
        const button = e.target.closest && e.target.closest("button");
        if (bench.click === null && button && button.textContent.includes("Calculate net profit")) {
          bench.click = performance.now();
        }
      },
      true,
    );
    const seen = new MutationObserver(() => {
      if (!document.getElementById("cost-entry-title")) return;
      seen.disconnect();
      requestAnimationFrame(() => {
        bench.dialog = performance.now();
      });
    });
    seen.observe(document.body, { childList: true, subtree: true });
  });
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

// One program run on `dataHome`: the first view, then (unless `calculate` is false) one
// Calculate on the two files.
async function windowRun(dataHome, files, calculate) {
  const startFile = path.join(dataHome, "..", "program-start");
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
    if (calculate) await calculateOnce(session, files, result);
    const status = await session.close();
    if (status !== "0") throw new Error(`the program ended with status ${status}`);
  } finally {
    await session.stop();
  }
  return result;
}

async function calculateOnce(session, files, result) {
  const { browser } = session;
  {
    const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
    await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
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
    // The driver's requests wait for the window's main thread, which the parse holds; one that
    // times out meanwhile is sent again.
    const bench = await waitFor(
      () =>
        browser
          .execute(() => (window.__bench.dialog === null ? null : window.__bench))
          .catch((e) => {
            if (/timed out/i.test(String(e?.message))) return null;
            throw e;
          }),
      "the cost dialog",
      300000,
    );
    await browser.execute(() => {
      window.__bench.stop = true;
    });
    const frames = bench.frames.filter((t) => t <= bench.dialog);
    frames.push(bench.dialog);
    let gap = 0;
    for (let i = 1; i < frames.length; i++) {
      if (frames[i] >= bench.click) gap = Math.max(gap, frames[i] - frames[i - 1]);
    }
    result.dialog = (bench.dialog - bench.click) / 1000;
    result.gap = gap / 1000;
  }
}

const best = (list) => Math.min(...list);
const s = (x) => (x === undefined ? "   n/a" : `${x.toFixed(3)} s`);

async function main() {
  const scratch = mkdtempSync(path.join(tmpdir(), "zt-bench-window-"));
  const dir = opts.dir ?? path.join(scratch, "month");
  try {
    const files = generate(dir);
    const mb = (f) => (statSync(f).size / 1e6).toFixed(0);
    console.log(
      `month: ${opts.orders} order lines (${mb(files.orders)} MB), ${opts.rows} transaction rows (${mb(files.transactions)} MB)`,
    );
    const dataHome = path.join(scratch, "data");
    mkdirSync(dataHome);
    const runs = [];
    for (let i = 0; i < repeat; i++) runs.push(await windowRun(dataHome, files, true));
    const views = [];
    for (let i = 0; i < repeat; i++) views.push(await windowRun(dataHome, files, false));
    const parseRequest = {
      cmd: "parse_amazon_reports",
      args: { ordersReportPath: files.orders, transactionsReportPath: files.transactions },
    };
    const db = "sqlite:sku_costs.db";
    // Each Calculate in the window is the first parse of its program, so the peer is too: every
    // headless run, once started (its first answer), parses in fresh memory (cold), and then once
    // more (warm, for comparison).
    const ready = { cmd: "plugin:app|version", args: {} };
    const cold = [];
    const warm = [];
    for (let i = 0; i < repeat; i++) {
      const [, first, second] = await headless([ready, parseRequest, parseRequest], dataHome);
      cold.push(first);
      warm.push(second);
    }
    const answers = await headless(
      [
        { cmd: "plugin:sql|load", args: { db } },
        {
          cmd: "plugin:sql|select",
          args: { db, query: "SELECT length(payload) AS n FROM reports" },
        },
      ],
      dataHome,
    );
    const parses = cold;
    const saved = JSON.parse(answers[1].line).value[0].n;

    const parse = best(parses.map((a) => a.seconds));
    const dialog = best(runs.map((r) => r.dialog));
    const gap = best(runs.map((r) => r.gap));
    const view = best(views.map((r) => r.view));
    const fromProcess = views.every((r) => r.viewFromProcess !== undefined)
      ? best(views.map((r) => r.viewFromProcess))
      : undefined;
    console.log(
      `report: ${(parses[0].line.length / 1e6).toFixed(1)} MB answered, ${(saved / 1e6).toFixed(1)} MB saved`,
    );
    console.log(`best of ${repeat}:`);
    console.log(
      `  headless parse          ${s(parse)}  (the first of its process; then warm ${s(best(warm.map((a) => a.seconds)))})`,
    );
    console.log(
      `  click → cost dialog     ${s(dialog)}  ${(dialog / parse).toFixed(2)}x the parse (goal ≤ 1.3x)`,
    );
    console.log(
      `  longest frame gap       ${s(gap)}  ${(gap / parse).toFixed(2)}x the parse (goal ≤ 1.1x)`,
    );
    console.log(`  first view, saved month ${s(view)}  from the page's start (goal ≤ 0.5 s)`);
    console.log(`                          ${s(fromProcess)}  from the program's start`);
    const all = (key, list) => list.map((r) => r[key]?.toFixed(3)).join(" ");
    console.log(
      `every run: parse ${parses.map((a) => a.seconds.toFixed(3)).join(" ")}; dialog ${all("dialog", runs)}; gap ${all("gap", runs)}; view ${all("view", views)}`,
    );
    if (opts.check && (dialog > 1.3 * parse || gap > 1.1 * parse || view > 0.5)) {
      console.log("a goal is missed");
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
