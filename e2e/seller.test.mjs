// A seller's month in the real window: the two sample reports dropped onto the upload screen,
// the calculation, one SKU cost entered in the cost dialog, the dashboard, the CSV saved through
// GTK's own save dialog, and the report and the cost still there when the program opens again on
// the same data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  WAIT_MS,
  dialogWindowId,
  dragFiles,
  output,
  saveScreenScreenshot,
  startProgram,
  typeInto,
  waitFor,
} from "./session.mjs";

// Dates on the page are local dates; UTC keeps them the same on every machine. The file chooser
// keeps its settings in memory, as there is no desktop session to store them.
const env = { TZ: "UTC", GSETTINGS_BACKEND: "memory" };

let folder;
let session;
let browser;

before(() => {
  folder = mkdtempSync(path.join(tmpdir(), "zentally-seller-"));
  for (const sub of ["data", "reports", "export"]) mkdirSync(path.join(folder, sub));
});

after(async () => {
  if (session) await session.stop();
  rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

// After two animation frames, so that the picture is of the page as it stands now.
async function shot(name) {
  await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  await browser.saveScreenshot(path.join(output, `seller-${name}.png`));
}

const heading = () => browser.execute(() => document.querySelector("h1")?.textContent ?? null);
const mainText = () => browser.execute(() => document.querySelector("main")?.innerText ?? "");
const focused = () =>
  browser.execute(() => `${document.activeElement.tagName} ${document.activeElement.textContent}`);

async function clickButton(text) {
  const button = await browser.$(`button=${text}`);
  await button.waitForClickable({ timeout: WAIT_MS });
  await button.click();
}

async function slotBox(slot) {
  return browser.execute((id) => {
    const r = document.querySelector(`[data-slot="${id}"]`).getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + 24) };
  }, slot);
}

// The file lines of a slot: name and status line.
function slotText(slot) {
  return browser.execute((id) => document.querySelector(`[data-slot="${id}"]`).innerText, slot);
}

// What the dashboard shows of the month, read from its own elements.
function dashboard() {
  return browser.execute(() => {
    const h1 = document.querySelector("h1");
    const headline = document.querySelector("[data-headline]");
    const tables = [...document.querySelectorAll("table")];
    const skuTable = tables.find((t) =>
      t.querySelector("thead")?.textContent.includes("Profit / unit"),
    );
    const plRows = tables.flatMap((t) => [...t.querySelectorAll("tr")]);
    const cogs = plRows.find((tr) => tr.cells[0]?.textContent.startsWith("less Cost of goods"));
    return {
      title: h1.textContent,
      subtitle: h1.parentElement.parentElement.querySelector("p")?.textContent ?? null,
      word: headline.querySelector("span").textContent,
      amount: headline.querySelector("[data-amount]").textContent,
      costOfGoods: cogs ? cogs.cells[cogs.cells.length - 1].textContent : null,
      skus: [...skuTable.querySelectorAll("tbody tr")].map((tr) => [
        tr.cells[0].querySelector("p").textContent,
        tr.cells[tr.cells.length - 1].textContent,
      ]),
    };
  });
}

// August 2026 stands in the upload screen's month list from September 2026 to August 2027.
function augustListed(today) {
  const months = (today.getFullYear() - 2026) * 12 + today.getMonth() - 7;
  return months >= 1 && months <= 12;
}

const ordersFile = () => path.join(folder, "reports", "sample-orders.txt");
const paymentsFile = () => path.join(folder, "reports", "sample-payments.csv");
const csvFile = () => path.join(folder, "export", "zentally-amazon-2026-08.csv");

// The dashboard of the sample month with ₹180 as the one cost, KT-STEEL-1L's: 43 of its units
// stayed sold, so the cost of goods is 43 × ₹180.
function assertCostedMonth(shown) {
  assert.equal(shown.title, "August 2026");
  assert.equal(shown.subtitle, "Amazon · payments to 23 Sept 2026");
  assert.equal(shown.word, "Net profit");
  assert.equal(shown.amount, "₹1,28,107");
  assert.equal(shown.costOfGoods, "−₹7,740");
  assert.equal(shown.skus.length, 12);
  for (const [sku, profit] of shown.skus) {
    if (sku === "KT-STEEL-1L") assert.equal(profit, "₹5,325");
    else assert.match(profit, /^₹[\d,]+\*$/, sku);
  }
}

// One program run for the upload, the costs, the dashboard and the export; a second on the same
// data folder at the end.
test("the upload screen shows the marketplaces, then Amazon's two slots", async () => {
  session = await startProgram(env, {
    dataHome: path.join(folder, "data"),
    // GTK's save dialog opens in the folder the program was started in.
    cwd: path.join(folder, "export"),
  });
  browser = session.browser;
  await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
  await shot("1-marketplaces");
  await (await browser.$("button*=All Orders flat file")).click();
  await waitFor(async () => (await heading()) === "Upload Amazon reports", "the Amazon slots");
  assert.match(await mainText(), /\nStill needed: orders report, transaction report\n/);
});

test("the two sample reports dropped onto their slots show their rows and move the month", async () => {
  assert.deepEqual(
    await session.invoke("write_sample_files_to", { dir: path.join(folder, "reports") }),
    { ok: true, value: [ordersFile(), paymentsFile()] },
  );
  // The orders report's month moves the month picker, which shifts the slots below it, so the
  // second slot is measured after the first count.
  const orders = await slotBox("orders");
  await dragFiles(session, "drop", orders.x, orders.y, [ordersFile()]);
  await waitFor(async () => (await slotText("orders")).includes("rows detected"), "the count");
  const transactions = await slotBox("transactions");
  await dragFiles(session, "drop", transactions.x, transactions.y, [paymentsFile()]);
  await waitFor(
    async () => (await slotText("transactions")).includes("rows detected"),
    "the second count",
  );
  assert.match(await slotText("orders"), /\nsample-orders\.txt\n415 rows detected\n/);
  assert.match(await slotText("transactions"), /\nsample-payments\.csv\n619 rows detected\n/);
  const month = await browser.execute(() => {
    const select = document.getElementById("report-month");
    return select.options[select.selectedIndex].textContent;
  });
  const text = await mainText();
  if (augustListed(new Date())) {
    assert.equal(month, "August 2026");
    assert.match(
      text,
      /\nYour orders report is for August 2026, so the month above now shows August 2026\.\n/,
    );
  } else {
    assert.doesNotMatch(text, /Your orders report is for/);
  }
  await shot("2-reports-dropped");
});

test("Calculate opens the cost dialog with the report's SKUs, and a cost entered there is saved", async () => {
  await clickButton("Calculate net profit");
  await waitFor(() => browser.$("#cost-entry-title").isExisting(), "the cost dialog");
  const dialog = await browser.execute(() => {
    const title = document.getElementById("cost-entry-title");
    return {
      intro: title.nextElementSibling.textContent,
      skus: [...title.closest("[role=dialog]").querySelectorAll("tbody tr")].map(
        (tr) => tr.cells[0].querySelector("span").textContent,
      ),
    };
  });
  assert.equal(
    dialog.intro,
    "12 SKUs in this report. Open a listing to check which product a code is before you price it. The total is what net profit is charged at, per unit.",
  );
  assert.deepEqual(dialog.skus, [
    "BT-FACEWSH",
    "BT-HAIROIL",
    "EL-CABLE-2M",
    "EL-MOUSE-WL",
    "HM-CUSHN-16",
    "HM-DOORMAT",
    "KT-CHOP-BRD",
    "KT-LUNCH-3C",
    "KT-SPICE-12",
    "KT-STEEL-1L",
    "ST-NOTEBK-5",
    "TY-PUZZLE-1",
  ]);
  await shot("3-cost-dialog");
  const costInput = await browser.$('input[aria-label="Cost price of KT-STEEL-1L"]');
  // Its row sits below the dialog's fold.
  await costInput.scrollIntoView({ block: "center" });
  await costInput.addValue("180");
  await waitFor(
    async () =>
      (await dialogText()).includes(
        "11 still missing a cost price — those count as ₹0 COGS, so profit will read higher than it is.",
      ),
    "the missing count to follow the typing",
  );
  await shot("4-cost-entered");
  await clickButton("Save & view dashboard");
  await waitFor(
    async () => !(await browser.$("#cost-entry-title").isExisting()),
    "the dialog to close",
  );
});

test("the dashboard shows the month, its net profit and the SKU table", async () => {
  await waitFor(async () => (await heading()) === "August 2026", "the dashboard");
  // The dialog's buttons have gone, so the keyboard starts again from the dashboard's heading.
  assert.equal(await focused(), "H1 August 2026");
  assertCostedMonth(await dashboard());
  await shot("5-dashboard");
  await browser.execute(() =>
    [...document.querySelectorAll("h2")]
      .find((e) => e.textContent === "SKU profitability")
      .scrollIntoView(),
  );
  await shot("5-dashboard-skus");
  await browser.execute(() => document.querySelector("main").scrollTo(0, 0));
});

test("Export CSV saves the report through GTK's save dialog", async () => {
  // The dialog offers the report's file name in the folder the program started in; Return
  // saves it there.
  await clickButton("Export CSV");
  const chooser = await waitFor(dialogWindowId, "the save dialog");
  saveScreenScreenshot(path.join(output, "seller-6-save-dialog.png"));
  typeInto(session, chooser, "<Return>");
  const saved = await waitFor(
    () => browser.execute(() => document.querySelector("[data-export]")?.textContent ?? null),
    "the export message",
  );
  assert.equal(saved, `Saved to ${csvFile()}`);
  // the focus goes back once the button, disabled while the export ran, can take it again
  await waitFor(async () => (await focused()) === "BUTTON Export CSV", "the focus on Export CSV");
  await shot("7-exported");
  const csv = readFileSync(csvFile());
  assert.deepEqual([...csv.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const lines = csv.subarray(3).toString("utf8").split("\r\n");
  assert.deepEqual(lines.slice(0, 3), [
    "Zentally - Profit & Reconciliation Report",
    "Marketplace,Amazon",
    "Order month,August 2026",
  ]);
  assert.ok(lines.includes("Cost of goods sold,-7740"), "the cost of goods row");
});

test("closing the window ends the program with status 0", async () => {
  assert.equal(await session.close(), "0");
  await session.stop();
  session = null;
});

test("opened again on the same data folder, the saved month and its cost are still there", async () => {
  session = await startProgram(env, { dataHome: path.join(folder, "data") });
  browser = session.browser;
  await waitFor(async () => (await heading()) === "Which marketplace?", "the upload screen");
  const savedList = await browser.execute(() =>
    [...document.querySelectorAll("main section li")].map((li) => li.innerText.trim()),
  );
  assert.equal(savedList.length, 1);
  assert.match(savedList[0], /^August 2026\nAmazon · saved \d{1,2} [A-Z][a-z]{2,3} \d{4}$/);
  await shot("8-reopened");
  await (await browser.$("main section li button")).click();
  await waitFor(async () => (await heading()) === "August 2026", "the saved month");
  assertCostedMonth(await dashboard());
  await shot("9-saved-month");
  await clickButton("SKU costs");
  const cost = await browser.$('input[aria-label="Cost price of KT-STEEL-1L"]');
  await cost.waitForExist({ timeout: WAIT_MS });
  assert.equal(await cost.getValue(), "180");
  await shot("10-sku-costs");
  assert.equal(await session.close(), "0");
});

function dialogText() {
  return browser.execute(
    () => document.getElementById("cost-entry-title")?.closest("[role=dialog]")?.innerText ?? "",
  );
}
