// The real program under Xvfb: set-up without a display, the page from app://, commands and
// events through the bridge, dropped files, the safety rules, the window's title and sizes, and
// a clean exit when the window closes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync, execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { WAIT_MS, dragFiles, output, program, startProgram, waitFor, windowId } from "./session.mjs";

let session;
let browser;

before(async () => {
  session = await startProgram();
  browser = session.browser;
});

after(async () => {
  if (session) await session.stop();
});

test("without a display the program fails to set up, with status 101", () => {
  const env = { ...process.env, XDG_DATA_HOME: path.join(session.scratch, "no-display") };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(program, [], { env, encoding: "utf8", timeout: WAIT_MS });
  assert.equal(run.status, 101);
  assert.equal(run.stderr, "Failed to setup app: cannot open display: DISPLAY is not set\n");
});

test("the page loads from app:// with its title", async () => {
  assert.equal(await browser.getUrl(), "app://localhost/index.html");
  assert.equal(await browser.getTitle(), "Zentally");
});

test("a command goes through the bridge and back", async () => {
  assert.deepEqual(await session.invoke("plugin:app|version", {}), {
    ok: true,
    value: "3.10.1",
  });
  // refusals arrive as the plain message text
  assert.deepEqual(await session.invoke("no_such_command", {}), {
    ok: false,
    type: "string",
    message: "Command no_such_command not found",
  });
  assert.deepEqual(await session.invoke("plugin:process|exit", { code: 0 }), {
    ok: false,
    type: "string",
    message: "Command plugin:process|exit not allowed by ACL",
  });
  // an event reaches its listener, and no longer once the listener has ended: events arrive in
  // the order they were sent, so once a later "pong" has arrived, no "ping" is still on its way
  const heard = await browser.executeAsync((done) => {
    const bridge = window.__ZENTALLY__;
    const got = [];
    const until = (check) =>
      new Promise((r) => {
        const look = () => (check() ? r() : setTimeout(look, 20));
        look();
      });
    let pongs = 0;
    Promise.all([
      bridge.listen("ping", (e) => got.push(e)),
      bridge.listen("pong", () => pongs++),
    ]).then(
      async ([stop]) => {
        await bridge.invoke("plugin:event|emit", { event: "ping", payload: { n: 1 } });
        await until(() => got.length > 0);
        await stop();
        await bridge.invoke("plugin:event|emit", { event: "ping", payload: { n: 2 } });
        await bridge.invoke("plugin:event|emit", { event: "pong", payload: null });
        await until(() => pongs > 0);
        done(got);
      },
      (e) => done(String(e)),
    );
  });
  assert.equal(heard.length, 1);
  assert.equal(heard[0].event, "ping");
  assert.deepEqual(heard[0].payload, { n: 1 });
  assert.equal(typeof heard[0].id, "number");
});

test("a database command runs off the main thread and answers", async () => {
  assert.deepEqual(await session.invoke("plugin:sql|load", { db: "sqlite:sku_costs.db" }), {
    ok: true,
    value: "sqlite:sku_costs.db",
  });
  const rows = await session.invoke("plugin:sql|select", {
    db: "sqlite:sku_costs.db",
    query: "SELECT id, name FROM workspaces WHERE id = $1",
    values: [1],
  });
  assert.deepEqual(rows, { ok: true, value: [{ id: 1, name: "My business" }] });
  assert.ok(existsSync(path.join(session.scratch, "data", "com.zentally.app", "sku_costs.db")));
});

test("files dragged onto the window reach the page as events", async () => {
  const files = [
    path.join(session.scratch, "Orders Aug.txt"),
    path.join(session.scratch, "payments.csv"),
  ];
  for (const f of files) writeFileSync(f, "x");

  assert.deepEqual(await dragFiles(session, "drop", 300, 200, files), [
    { type: "enter", paths: files, position: { x: 300, y: 200 } },
    { type: "over", position: { x: 305, y: 205 } },
    { type: "drop", paths: files, position: { x: 305, y: 205 } },
  ]);
  // the web view did not open the dropped file in place of the page
  assert.equal(await browser.getUrl(), "app://localhost/index.html");

  assert.deepEqual(await dragFiles(session, "leave", 300, 200, files), [
    { type: "enter", paths: files, position: { x: 300, y: 200 } },
    { type: "over", position: { x: 305, y: 205 } },
    { type: "leave" },
  ]);
});

test("a reloaded page hears nothing meant for the listeners of the one before", async () => {
  await browser.executeAsync((done) => {
    window.__ZENTALLY__.listen("ping", () => {}).then(() => done());
  });
  await browser.refresh();
  await waitFor(() => browser.execute(() => document.readyState === "complete"), "the reload");
  const heard = await browser.executeAsync((done) => {
    const bridge = window.__ZENTALLY__;
    const got = [];
    // every callback id an old listener could still name now belongs to this page
    for (let i = 0; i < 50; i++) bridge.transformCallback((e) => got.push(e));
    // events arrive in the order they were sent: once the "pong" is here, every "ping" is too
    let ponged = false;
    Promise.all([
      bridge.listen("ping", (e) => got.push(e)),
      bridge.listen("pong", () => (ponged = true)),
    ]).then(async () => {
      await bridge.invoke("plugin:event|emit", { event: "ping", payload: null });
      await bridge.invoke("plugin:event|emit", { event: "pong", payload: null });
      const look = () => (ponged ? done(got.length) : setTimeout(look, 20));
      look();
    });
  });
  assert.equal(heard, 1);
});

test("a link that would open a new window goes to the opener instead", async () => {
  const prevented = await browser.execute(() => {
    const results = {};
    const links = { mail: "mailto:nobody@example.invalid", file: "file:///etc/hostname" };
    for (const [name, href] of Object.entries(links)) {
      const link = document.createElement("a");
      link.href = href;
      link.target = "_blank";
      document.body.append(link);
      const record = (e) => {
        results[name] = e.defaultPrevented;
        e.preventDefault();
      };
      window.addEventListener("click", record);
      link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
      window.removeEventListener("click", record);
      link.remove();
    }
    return results;
  });
  assert.deepEqual(prevented, { mail: true, file: false });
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
    // an inline script that is allowed runs as it is added; a refused one is reported soon after
    if (document.documentElement.dataset.inline) done(document.documentElement.dataset.inline);
    else setTimeout(() => done("no report"), 20000);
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
  // centred on the 1920 by 1080 screen
  assert.match(info, /Absolute upper-left X: {2}240\n/);
  assert.match(info, /Absolute upper-left Y: {2}90\n/);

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
  assert.equal(await session.close(), "0");
});
