// Starts the real program under the X server of xvfb-run and drives its window through
// WebKitWebDriver: the page from app://, a command round trip through the bridge, the window's
// title and minimum size, and a clean exit when the window closes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, existsSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..");
const program = path.resolve(process.env.ZT_PROGRAM ?? path.join(root, "build", "zentally"));
const output = path.join(here, "output");
const scratch = mkdtempSync(path.join(tmpdir(), "zentally-e2e-"));
const exitFile = path.join(scratch, "exit-status");

let driver;
let browser;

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

async function waitFor(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The page's own bridge, called from inside the page. (A result with an "error" key would be
// taken for a driver error, hence "message".)
function invoke(cmd, args) {
  return browser.executeAsync(
    (cmd, args, done) => {
      window.__ZENTALLY__.invoke(cmd, args).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, type: typeof error, message: error }),
      );
    },
    cmd,
    args,
  );
}

function windowId() {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const line = tree.split("\n").find((l) => /^\s*0x[0-9a-f]+ "Zentally": \(/.test(l));
  return line ? line.trim().split(/\s+/)[0] : null;
}

before(async () => {
  assert.ok(existsSync(program), `no program at ${program}; build it first`);
  mkdirSync(output, { recursive: true });
  const port = await freePort();
  driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(scratch, "data"),
      XDG_CACHE_HOME: path.join(scratch, "cache"),
      ZT_E2E_PROGRAM: program,
      ZT_E2E_EXIT_FILE: exitFile,
    },
    stdio: ["ignore", "inherit", "inherit"],
  });
  await waitFor(
    () =>
      fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false,
      ),
    "the driver",
  );
  browser = await remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "warn",
    connectionRetryTimeout: 15000,
    connectionRetryCount: 0,
    capabilities: {
      browserName: "Zentally",
      // WebKitWebDriver speaks the classic protocol only.
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": {
        binary: path.join(here, "launch.sh"),
        args: ["--automation"],
      },
    },
  });
});

after(async () => {
  if (browser) await browser.deleteSession().catch(() => {});
  if (driver) driver.kill();
  rmSync(scratch, { recursive: true, force: true });
});

test("without a display the program fails to set up, with status 101", () => {
  const env = { ...process.env, XDG_DATA_HOME: path.join(scratch, "no-display") };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(program, [], { env, encoding: "utf8", timeout: 10000 });
  assert.equal(run.status, 101);
  assert.equal(run.stderr, "Failed to setup app: cannot open display: DISPLAY is not set\n");
});

test("the page loads from app:// with its title", async () => {
  await waitFor(async () => (await browser.getUrl()).startsWith("app://localhost/"), "the page");
  assert.equal(await browser.getUrl(), "app://localhost/index.html");
  await waitFor(
    () => browser.execute(() => document.readyState === "complete"),
    "the page to finish loading",
  );
  assert.equal(await browser.getTitle(), "Zentally");
});

test("a command goes through the bridge and back", async () => {
  assert.deepEqual(await invoke("plugin:app|version", {}), { ok: true, value: "3.10.1" });
  // refusals arrive as the plain message text
  assert.deepEqual(await invoke("no_such_command", {}), {
    ok: false,
    type: "string",
    message: "Command no_such_command not found",
  });
  assert.deepEqual(await invoke("plugin:process|exit", { code: 0 }), {
    ok: false,
    type: "string",
    message: "Command plugin:process|exit not allowed by ACL",
  });
  // an event reaches its listener, and no longer once the listener has ended
  const heard = await browser.executeAsync((done) => {
    const bridge = window.__ZENTALLY__;
    const got = [];
    bridge.listen("ping", (e) => got.push(e)).then(async (stop) => {
      await bridge.invoke("plugin:event|emit", { event: "ping", payload: { n: 1 } });
      await new Promise((r) => setTimeout(r, 100));
      await stop();
      await bridge.invoke("plugin:event|emit", { event: "ping", payload: { n: 2 } });
      await new Promise((r) => setTimeout(r, 100));
      done(got);
    }, (e) => done(String(e)));
  });
  assert.equal(heard.length, 1);
  assert.equal(heard[0].event, "ping");
  assert.deepEqual(heard[0].payload, { n: 1 });
  assert.equal(typeof heard[0].id, "number");
});

test("a database command runs off the main thread and answers", async () => {
  assert.deepEqual(await invoke("plugin:sql|load", { db: "sqlite:sku_costs.db" }), {
    ok: true,
    value: "sqlite:sku_costs.db",
  });
  const rows = await invoke("plugin:sql|select", {
    db: "sqlite:sku_costs.db",
    query: "SELECT id, name FROM workspaces WHERE id = $1",
    values: [1],
  });
  assert.deepEqual(rows, { ok: true, value: [{ id: 1, name: "My business" }] });
  assert.ok(existsSync(path.join(scratch, "data", "com.zentally.app", "sku_costs.db")));
});

test("the page cannot leave its origin or run inline script", async () => {
  await browser.execute(() => {
    window.location.href = "file:///etc/hostname";
  });
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await browser.getUrl(), "app://localhost/index.html");

  const inline = await browser.executeAsync((done) => {
    document.addEventListener("securitypolicyviolation", (e) => done(e.violatedDirective), {
      once: true,
    });
    const script = document.createElement("script");
    script.textContent = "document.documentElement.dataset.inline = 'ran'";
    document.head.append(script);
    setTimeout(() => done(document.documentElement.dataset.inline ?? "no report"), 1000);
  });
  assert.match(inline, /^script-src/);
});

test("the window has its title, size and minimum size", async () => {
  const id = await waitFor(windowId, "the window in the X tree");
  const hints = execFileSync("xprop", ["-id", id, "WM_NORMAL_HINTS"], { encoding: "utf8" });
  assert.match(hints, /program specified minimum size: 1024 by 680/);
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
  assert.match(info, /xwininfo: Window id: 0x[0-9a-f]+ "Zentally"/);
  assert.match(info, /Width: 1440\n/);
  assert.match(info, /Height: 900\n/);

  await browser.saveScreenshot(path.join(output, "window.png"));

  // asked to shrink below its minimum, the window stays at the minimum
  await browser.setWindowSize(800, 500);
  const shrunk = await waitFor(async () => {
    const { width, height } = await browser.getWindowSize();
    return width !== 1440 || height !== 900 ? { width, height } : null;
  }, "the window to be resized");
  assert.deepEqual(shrunk, { width: 1024, height: 680 });
});

test("closing the window ends the program with status 0", async () => {
  await browser.deleteSession();
  browser = undefined;
  const status = await waitFor(
    () => (existsSync(exitFile) ? readFileSync(exitFile, "utf8").trim() : null),
    "the program to exit",
  );
  assert.equal(status, "0");
});
