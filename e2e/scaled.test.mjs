// The window on a screen scaled by 2: drag positions reach the page in physical pixels, which
// the page divides by its device pixel ratio.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { dragFiles, startProgram } from "./session.mjs";

let session;

before(async () => {
  session = await startProgram({ GDK_SCALE: "2" });
});

after(async () => {
  if (session) await session.stop();
});

test("drag positions are in physical pixels", async () => {
  assert.equal(await session.browser.execute(() => window.devicePixelRatio), 2);
  const file = path.join(session.scratch, "orders.txt");
  writeFileSync(file, "x");
  // The helper speaks in the X server's pixels, which are physical. GTK hands over whole
  // logical pixels, so the move to 605, 405 arrives as 302, 202 of GTK: 604, 404.
  const seen = await dragFiles(session, "drop", 600, 400, [file]);
  assert.deepEqual(seen, [
    { type: "enter", paths: [file], position: { x: 600, y: 400 } },
    { type: "over", position: { x: 604, y: 404 } },
    { type: "drop", paths: [file], position: { x: 604, y: 404 } },
  ]);
  assert.equal(await session.close(), "0");
});
