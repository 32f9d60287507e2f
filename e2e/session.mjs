// One run of the real program under the X server of xvfb-run, driven through WebKitWebDriver,
// with a scratch data folder of its own.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, existsSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

export const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..");
export const program = path.resolve(process.env.ZT_PROGRAM ?? path.join(root, "build", "zentally"));
export const output = path.join(here, "output");

// The budget of every wait for something the program or the page is about to do. Each wait ends
// as soon as its condition holds, so the budget costs time only when something is wrong; it is
// generous because the suite has to hold on a busy machine (load 16 and more on 8 cores), where
// starting the program or drawing a big month takes many times what it takes on an idle one.
export const WAIT_MS = 60000;
// The longest a script run in the page may take (the accessibility checks run axe over every
// screen of a view in one script); every request to the driver may take as long, and a little
// more for the driver itself.
export const SCRIPT_MS = 300000;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A new session through the driver listening on `port`.
async function connect(port, capabilities) {
  await waitFor(
    () =>
      fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false,
      ),
    "the driver",
  );
  return remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "warn",
    // Each request may take as long as the longest script; a program that cannot start fails
    // the new session after that, rather than leaving it hanging.
    connectionRetryTimeout: SCRIPT_MS + WAIT_MS,
    // Element commands wait this long for their element.
    waitforTimeout: WAIT_MS,
    connectionRetryCount: 0,
    capabilities: {
      browserName: "Zentally",
      // WebKitWebDriver speaks the classic protocol only.
      "wdio:enforceWebDriverClassic": true,
      ...capabilities,
    },
  });
}

export async function waitFor(check, what, timeoutMs = WAIT_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    let value;
    try {
      value = await check();
    } catch (e) {
      // An element found a moment before the page re-rendered it: look again.
      if (!/stale element/i.test(String(e?.message))) throw e;
    }
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The X id of the program's window, found by its title.
export function windowId() {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const line = tree.split("\n").find((l) => /^\s*0x[0-9a-f]+ "Zentally": \(/.test(l));
  return line ? line.trim().split(/\s+/)[0] : null;
}

// Root passes over every file mode; run as root, a program started with `meetFileModes` gives
// up the capabilities that let it, so that a read-only folder is read-only to it as to a seller.
const meetingFileModes =
  process.getuid?.() === 0
    ? ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"]
    : [];

// `dataHome` keeps the program's data folder (XDG_DATA_HOME) outside the scratch folder, so a
// later run can open the same data; `cwd` is the folder the program starts in.
export async function startProgram(extraEnv = {}, { dataHome, cwd, meetFileModes } = {}) {
  if (!existsSync(program)) throw new Error(`no program at ${program}; build it first`);
  mkdirSync(output, { recursive: true });
  const scratch = mkdtempSync(path.join(tmpdir(), "zentally-e2e-"));
  const exitFile = path.join(scratch, "exit-status");
  const pidFile = path.join(scratch, "pid");
  const port = await freePort();
  const [command, ...prefix] = [
    ...(meetFileModes ? meetingFileModes : []),
    "WebKitWebDriver",
    `--port=${port}`,
  ];
  const driver = spawn(command, prefix, {
    env: {
      ...process.env,
      ...extraEnv,
      XDG_DATA_HOME: dataHome ?? path.join(scratch, "data"),
      XDG_CACHE_HOME: path.join(scratch, "cache"),
      MESA_SHADER_CACHE_DISABLE: "true",
      ZT_E2E_PROGRAM: program,
      ZT_E2E_EXIT_FILE: exitFile,
      ZT_E2E_PID_FILE: pidFile,
    },
    stdio: ["ignore", "inherit", "inherit"],
    cwd,
  });
  const drivers = [driver];
  const session = {
    scratch,
    browser: null,
    // The program's process id, once it has started.
    pid() {
      return existsSync(pidFile) ? Number(readFileSync(pidFile, "utf8")) : null;
    },
    // A new session on the program as it runs, through a second driver that attaches to it.
    // WebKit ends a session whose page's web process ends; the program and its window go on.
    async reattach() {
      const environ = readFileSync(`/proc/${session.pid()}/environ`, "utf8").split("\0");
      const inspector = environ.find((e) => e.startsWith("WEBKIT_INSPECTOR_SERVER="));
      const port = await freePort();
      drivers.push(
        spawn("WebKitWebDriver", [`--port=${port}`, `--target=${inspector.split("=")[1]}`], {
          stdio: ["ignore", "inherit", "inherit"],
        }),
      );
      session.browser = await connect(port, {});
      return session.browser;
    },
    // The page's own bridge, called from inside the page. (A result with an "error" key would
    // be taken for a driver error, hence "message".)
    invoke(cmd, args) {
      return session.browser.executeAsync(
        (cmd, args, done) => {
          window.__ZENTALLY__.invoke(cmd, args).then(
            (value) => done({ ok: true, value }),
            (error) => done({ ok: false, type: typeof error, message: error }),
          );
        },
        cmd,
        args,
      );
    },
    // Closes the window through the driver and answers the program's exit status.
    async close() {
      await session.browser.deleteSession();
      session.browser = null;
      return waitFor(
        () => (existsSync(exitFile) ? readFileSync(exitFile, "utf8").trim() : null),
        "the program to exit",
      );
    },
    async stop() {
      if (session.browser) await session.browser.deleteSession().catch(() => {});
      for (const d of drivers) d.kill();
      if (existsSync(pidFile) && !existsSync(exitFile)) {
        try {
          process.kill(session.pid());
        } catch {
          // already gone
        }
        // Until it has gone it holds its data folder, and a next start there would only bring
        // this window to the front.
        await waitFor(() => existsSync(exitFile), "the program to end").catch(() => {});
      }
      // The web view's own processes may outlive the program for a moment; what they leave in
      // the scratch folder is not worth a failure.
      try {
        rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch {
        // left in the temporary folder
      }
    },
  };
  try {
    session.browser = await connect(port, {
      "webkitgtk:browserOptions": {
        binary: path.join(here, "launch.sh"),
        args: ["--automation"],
      },
    });
    await waitFor(
      () => session.browser.execute(() => document.readyState === "complete"),
      "the page to finish loading",
    );
  } catch (e) {
    await session.stop();
    throw e;
  }
  return session;
}

// Drags `files` onto the window at (x, y) of the window, then 5 pixels further, and drops them
// there or leaves; answers the drag-drop payloads the page received.
export async function dragFiles(session, mode, x, y, files) {
  const helper = path.join(session.scratch, "xdnd_drop");
  if (!existsSync(helper)) {
    execFileSync("cc", ["-O1", "-o", helper, path.join(here, "xdnd_drop.c"), "-lX11"]);
  }
  const { browser } = session;
  await browser.executeAsync((done) => {
    window.__drags = [];
    if (window.__dragListening) return done();
    window.__dragListening = true;
    window.__ZENTALLY__.listen("drag-drop", (e) => window.__drags.push(e.payload)).then(() =>
      done(),
    );
  });
  const id = await waitFor(windowId, "the window in the X tree");
  execFileSync(path.join(session.scratch, "xdnd_drop"), [id, String(x), String(y), mode, ...files]);
  return waitFor(async () => {
    const seen = await browser.execute(() => window.__drags);
    return seen.length > 0 && seen[seen.length - 1].type === mode ? seen : null;
  }, `the ${mode} event`);
}

// Drops `file` onto the upload screen's `slot` ("orders", "transactions") and waits for its row
// count.
export async function dropOnSlot(session, slot, file) {
  const box = await session.browser.execute((id) => {
    const r = document.querySelector(`[data-slot="${id}"]`).getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 24) };
  }, slot);
  await dragFiles(session, "drop", box.x, box.y, [file]);
  await waitFor(
    () =>
      session.browser.execute(
        (id) => document.querySelector(`[data-slot="${id}"]`).innerText.includes("rows detected"),
        slot,
      ),
    `the ${slot} count`,
  );
}

// The WebKitWebProcess of the program `root` (a process id), found among its descendants (the
// sandbox may stand between), or null.
export function webProcessPid(root) {
  const parent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      // the command name in brackets may hold blanks; the parent id follows its state letter
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(Number(name), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let p = parent.get(pid); p !== undefined && p > 1; p = parent.get(p)) {
      if (p === root) return true;
    }
    return false;
  };
  for (const pid of parent.keys()) {
    if (!descends(pid)) continue;
    try {
      const comm = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      const state = readFileSync(`/proc/${pid}/stat`, "utf8");
      if (comm.startsWith("WebKitWebProces") && !/\) [ZX] /.test(state)) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

function helper(session, name, libraries) {
  const binary = path.join(session.scratch, name);
  if (!existsSync(binary)) {
    execFileSync("cc", ["-O1", "-o", binary, path.join(here, `${name}.c`), ...libraries]);
  }
  return binary;
}

// The X id of a native dialog over the program's window: a top-level window of the program
// other than the main one, on screen and larger than GTK's helper windows.
export function dialogWindowId() {
  const main = windowId();
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const topLevel = /^ {5}(0x[0-9a-f]+) (?:"[^"]*"|\(has no name\)): \("zentally" "Zentally"\) {2}(\d+)x(\d+)\+/;
  for (const line of tree.split("\n")) {
    const m = topLevel.exec(line);
    if (!m || m[1] === main || Number(m[2]) < 200 || Number(m[3]) < 200) continue;
    const info = execFileSync("xwininfo", ["-id", m[1]], { encoding: "utf8" });
    if (info.includes("Map State: IsViewable")) return m[1];
  }
  return null;
}

// Types into the X window `id` through the xkeys helper (its steps: text, "<Return>", "<ctrl+a>").
export function typeInto(session, id, ...steps) {
  execFileSync(helper(session, "xkeys", ["-lX11", "-lXtst"]), [id, ...steps]);
}

// The whole X screen, native dialogs included, which the driver's screenshots leave out.
export function saveScreenScreenshot(file) {
  execFileSync("import", ["-window", "root", file]);
}

// The two sample reports' month, changed by `edit(report)`, saved for the first seller account
// as a calculation would have saved it. Load the page again to show it.
export async function saveSampleMonth(session, label, edit) {
  const { ok, db, account } = await firstAccount(session);
  const report = await ok("parse_sample_reports", {});
  edit(report);
  await ok("plugin:sql|execute", {
    db,
    query: `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
      VALUES ($1, 'amazon', $2, $3, $4, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))`,
    values: [account, report.ordersMonth ?? "unknown", label, JSON.stringify(report)],
  });
}

// The page's bridge as `ok(cmd, args)`, which answers the value or throws the failure, with the
// page's database and the id of the first seller account in it.
export async function firstAccount(session) {
  const ok = async (cmd, args) => {
    const answer = await session.invoke(cmd, args);
    if (!answer.ok) throw new Error(`${cmd}: ${answer.message}`);
    return answer.value;
  };
  const db = await ok("plugin:sql|load", { db: "sqlite:sku_costs.db" });
  const [first] = await ok("plugin:sql|select", {
    db,
    query: "SELECT id FROM workspaces ORDER BY id LIMIT 1",
    values: [],
  });
  return { ok, db, account: first.id };
}
