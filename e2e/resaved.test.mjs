// A month whose transaction report a spreadsheet re-saved, in the real window: two selling fees
// written as accounting negatives, "(50.75)", cannot be read. The calculation goes on, and the
// dashboard names the column, how many cells, the first of them with its line, and what to do,
// in the red notice of figures that are wrong, both fresh and when the saved month opens again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { WAIT_MS, dragFiles, here, output, startProgram, waitFor } from "./session.mjs";

const env = { TZ: "UTC", GSETTINGS_BACKEND: "memory" };
const fixtures = path.join(here, "..", "tests", "fixtures", "parser", "resaved_cells");

const TITLE = "Some values in your reports could not be read, and some figures below are wrong";
const CELLS =
  "These referral and closing fees read as zero, overstating profit. — 2 cells of the selling fees column in the transaction report could not be read — the first, on line 7, reads “(50.75)”.";
const REMEDY =
  "Download the report again from Seller Central and use it as it is, without saving it in a spreadsheet program: a spreadsheet rewrites amounts, dates and long numbers in its own way.";

let folder;
let session;
let browser;

before(() => {
  folder = mkdtempSync(path.join(tmpdir(), "zentally-resaved-"));
  for (const sub of ["data", "reports"]) mkdirSync(path.join(folder, sub));
  copyFileSync(path.join(fixtures, "orders.txt"), path.join(folder, "reports", "orders.txt"));
  copyFileSync(
    path.join(fixtures, "transactions-accounting-negatives.csv"),
    path.join(folder, "reports", "payments.csv"),
  );
});

after(async () => {
  if (session) await session.stop();
  rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

async function shot(name) {
  await browser.execute(() => document.querySelector("main").scrollTo(0, 0));
  await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  await browser.saveScreenshot(path.join(output, `resaved-${name}.png`));
}

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);

async function clickButton(text) {
  const button = await browser.$(`button*=${text}`);
  await button.waitForClickable({ timeout: WAIT_MS });
  await button.click();
}

async function slotBox(slot) {
  return browser.execute((id) => {
    const r = document.querySelector(`[data-slot="${id}"]`).getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 24) };
  }, slot);
}

const slotText = (slot) =>
  browser.execute((id) => document.querySelector(`[data-slot="${id}"]`).innerText, slot);

// The format check's notice as the seller sees it.
function notice() {
  return browser.execute(() => {
    const box = [...document.querySelectorAll("main [role=alert]")].find((e) => e.dataset.kind);
    if (!box) return null;
    const style = getComputedStyle(box);
    // The border's colour as red, green and blue, whatever colour space the sheet names it in.
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const paint = canvas.getContext("2d");
    paint.fillStyle = style.borderTopColor;
    paint.fillRect(0, 0, 1, 1);
    return {
      kind: box.dataset.kind,
      title: box.querySelector("p").textContent,
      lines: [...box.querySelectorAll("li")].map((li) => li.textContent),
      text: box.innerText,
      shown: box.getBoundingClientRect().height > 0 && style.visibility !== "hidden",
      border: [...paint.getImageData(0, 0, 1, 1).data.slice(0, 3)],
    };
  });
}

function assertNotice(shown) {
  assert.ok(shown, "the format check's notice");
  assert.equal(shown.shown, true);
  assert.equal(shown.kind, "bad");
  assert.equal(shown.title, TITLE);
  assert.deepEqual(shown.lines, [CELLS]);
  assert.ok(shown.text.includes(REMEDY), shown.text);
  // A re-saved file is no new format: no advice to update.
  assert.doesNotMatch(shown.text, /Check for an app update/);
  // Red, the look of figures that are wrong: not amber, not none.
  const [r, g, b] = shown.border;
  assert.ok(r - g > 60 && Math.abs(g - b) < 20, `a red border, not rgb(${shown.border})`);
}

test("the re-saved month calculates and its dashboard names the unreadable cells", async () => {
  session = await startProgram(env, { dataHome: path.join(folder, "data") });
  browser = session.browser;
  await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
  await (await browser.$("button*=All Orders flat file")).click();
  await waitFor(async () => (await heading()) === "Upload Amazon reports", "the Amazon slots");

  const orders = await slotBox("orders");
  await dragFiles(session, "drop", orders.x, orders.y, [path.join(folder, "reports", "orders.txt")]);
  await waitFor(async () => (await slotText("orders")).includes("rows detected"), "the count");
  const transactions = await slotBox("transactions");
  await dragFiles(session, "drop", transactions.x, transactions.y, [
    path.join(folder, "reports", "payments.csv"),
  ]);
  await waitFor(
    async () => (await slotText("transactions")).includes("rows detected"),
    "the second count",
  );

  // The small month's payments end with the month, which the upload screen warns of.
  await clickButton("Calculate anyway");
  await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
  await clickButton("Save & view dashboard");
  await waitFor(async () => (await heading()) === "March 2026", "the dashboard");
  assertNotice(await waitFor(notice, "the notice"));
  await shot("1-dashboard");
});

test("opened again from the saved reports, the month shows the same notice", async () => {
  await browser.url("app://localhost/index.html");
  await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
  await clickButton("March 2026");
  await waitFor(async () => (await heading()) === "March 2026", "the saved month");
  assertNotice(await waitFor(notice, "the notice"));
  await shot("2-saved-month");
});
