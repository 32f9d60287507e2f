// The smallest window the program allows, 1024 by 680, with a saved month whose SKU has a long
// product name and wide amounts: the money columns of the SKU tables stay in the window without
// sideways scrolling, and no amount breaks across lines.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { WAIT_MS, output, saveSampleMonth, startProgram, waitFor } from "./session.mjs";

let session;
let browser;

before(async () => {
    session = await startProgram({ TZ: "UTC" });
    browser = session.browser;
});

after(async () => {
    if (session) await session.stop();
});

const LONG_NAME =
    "Stainless Steel Insulated Water Bottle 1 Litre, Leak Proof Double Wall Vacuum Flask for Office, Gym and Travel";

// The sample month with a long product name and wide amounts for its first SKU.
function saveWideMonth() {
    return saveSampleMonth(session, "Sample month", (report) => {
        Object.assign(report.skuBreakdown[0], {
            productName: LONG_NAME,
            netProductSales: 234567.89,
            attributedFees: 291764.8,
        });
    });
}

// A picture of the window with the table's header at the top of the page's scrolled column.
async function shot(name, header) {
    await browser.execute((header) => {
        const th = [...document.querySelectorAll("th")].find((c) => c.textContent === header);
        const main = th.closest("main");
        main.scrollTop += th.getBoundingClientRect().top - 80;
    }, header);
    await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    await browser.saveScreenshot(path.join(output, name));
}

async function open(name) {
    const button = await browser.$("aside").$(`button=${name}`);
    await button.waitForClickable({ timeout: WAIT_MS });
    await button.click();
}

// Where a table's header cell lies, whether the table scrolls sideways, and the amounts of its
// body that take more than one line.
function tableLayout(header) {
    return browser.execute((header) => {
        const th = [...document.querySelectorAll("th")].find((c) => c.textContent === header);
        if (!th) return null;
        const table = th.closest("table");
        const scroller = table.parentElement;
        const lines = (node) => {
            const range = document.createRange();
            range.selectNodeContents(node);
            return new Set([...range.getClientRects()].map((r) => Math.round(r.bottom))).size;
        };
        const broken = [...table.tBodies[0].querySelectorAll("td")]
            .filter((cell) => cell.textContent.includes("\u20b9") && lines(cell) > 1)
            .map((cell) => cell.textContent);
        return {
            right: th.getBoundingClientRect().right,
            width: document.documentElement.clientWidth,
            scrolls: scroller.scrollWidth > scroller.clientWidth,
            broken,
        };
    }, header);
}

// Whether the long product name is cut short on one line rather than widening its column.
function nameCutShort() {
    return browser.execute((name) => {
        const el = [...document.querySelectorAll("main td *")].find((e) => e.textContent === name);
        return el.scrollWidth > el.clientWidth && el.getClientRects().length === 1;
    }, LONG_NAME);
}

test("at 1024 by 680 the SKU tables show their money columns in the window", async () => {
    await saveWideMonth();
    await browser.refresh();
    await waitFor(
        () => browser.execute(() => document.readyState === "complete"),
        "the page to load again",
    );
    await browser.setWindowSize(1024, 680);
    await waitFor(async () => {
        const { width, height } = await browser.getWindowSize();
        return width === 1024 && height === 680;
    }, "the window at its smallest size");

    await open("Dashboard");
    const profit = await waitFor(() => tableLayout("Net profit"), "the SKU profitability table");
    await shot("layout-dashboard.png", "Net profit");
    assert.ok(profit.right <= profit.width, `the Net profit header ends at ${profit.right}`);
    assert.equal(profit.scrolls, false);
    assert.deepEqual(profit.broken, []);
    assert.equal(await nameCutShort(), true);

    await open("SKU costs");
    const total = await waitFor(() => tableLayout("Total CP"), "the SKU cost manager");
    const managerProfit = await tableLayout("Net profit");
    await shot("layout-sku-costs.png", "Total CP");
    assert.ok(total.right <= total.width, `the Total CP header ends at ${total.right}`);
    assert.ok(
        managerProfit.right <= managerProfit.width,
        `Net profit ends at ${managerProfit.right}`,
    );
    assert.equal(total.scrolls, false);
    assert.deepEqual(total.broken, []);
    assert.equal(await nameCutShort(), true);
});
