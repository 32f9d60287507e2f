import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { channel, invoke } from "../data/host.js";
import {
  PRODUCT_WEBSITE,
  bannerForm,
  checkDue,
  checkForUpdate,
  downloadPercent,
  installUpdate,
  openWebsite,
  parseVersion,
  statusLine,
  stripTexts,
  updateSeverity,
} from "./updates.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn(), channel: vi.fn() }));

beforeEach(() => {
  invoke.mockReset();
  channel.mockReset();
});

test.each([
  ["3.10.1", { major: 3, minor: 10, patch: 1 }],
  ["  v3.10.2", { major: 3, minor: 10, patch: 2 }],
  ["3.10.1-beta", { major: 3, minor: 10, patch: 1 }],
  ["4.0.0.7", { major: 4, minor: 0, patch: 0 }],
  ["V3.10.1", null],
  ["3.10", null],
  ["x3.10.1", null],
  ["", null],
  [null, null],
])("parseVersion(%j)", (text, expected) => {
  expect(parseVersion(text)).toEqual(expected);
});

test.each([
  ["4.0.0", "critical"],
  ["2.10.1", "critical"],
  ["3.11.0", "recommended"],
  ["3.9.9", "recommended"],
  ["3.10.2", "routine"],
  ["v3.10.2", "routine"],
  ["3.10.1", "routine"],
  ["3.11", "critical"],
])("running 3.10.1, an offer of %j is %j", (offered, expected) => {
  expect(updateSeverity("3.10.1", offered)).toBe(expected);
});

describe("checkForUpdate", () => {
  afterEach(() => vi.useRealTimers());

  test("an offer becomes the update with its severity and trimmed notes", async () => {
    const offer = { rid: 4, currentVersion: "3.10.1", version: "3.11.0", body: "\n Faster.\n" };
    invoke.mockResolvedValue(offer);
    expect(await checkForUpdate()).toEqual({
      update: offer,
      currentVersion: "3.10.1",
      newVersion: "3.11.0",
      severity: "recommended",
      notes: "Faster.",
    });
    expect(invoke).toHaveBeenCalledWith("plugin:updater|check", {});
  });

  test("no notes read as empty; no offer answers null", async () => {
    invoke.mockResolvedValueOnce({
      rid: 1,
      currentVersion: "3.10.1",
      version: "3.10.2",
      body: null,
    });
    expect((await checkForUpdate()).notes).toBe("");
    invoke.mockResolvedValueOnce(null);
    expect(await checkForUpdate()).toBeNull();
  });

  test("a failure is logged and answers null", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    invoke.mockRejectedValue("network down");
    expect(await checkForUpdate()).toBeNull();
    expect(log).toHaveBeenCalledWith(
      "Update check failed (continuing without it):",
      "network down",
    );
  });

  test("a check slower than ten seconds answers null, and its late offer is dropped", async () => {
    vi.useFakeTimers();
    let answer;
    invoke.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const result = checkForUpdate();
    await vi.advanceTimersByTimeAsync(9_999);
    let settled = false;
    result.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toBeNull();
    answer({ rid: 1, currentVersion: "3.10.1", version: "4.0.0" });
  });
});

test.each([
  ["forced", { now: 1_000, lastStart: 900, forced: true, installing: false }, true],
  ["forced during an install", { now: 1e9, lastStart: 0, forced: true, installing: true }, false],
  [
    "focus soon after a check",
    { now: 299_999, lastStart: 0, forced: false, installing: false },
    false,
  ],
  [
    "focus five minutes later",
    { now: 300_000, lastStart: 0, forced: false, installing: false },
    true,
  ],
  ["hourly during an install", { now: 1e9, lastStart: 0, forced: false, installing: true }, false],
])("checkDue: %s", (_, args, expected) => {
  expect(checkDue(args)).toBe(expected);
});

describe("installUpdate", () => {
  function runWith(events) {
    let onMessage;
    channel.mockImplementation((handler) => {
      onMessage = handler;
      return "__CHANNEL__:3";
    });
    invoke.mockImplementation(async (command) => {
      if (command === "plugin:updater|download_and_install") events.forEach((e) => onMessage(e));
      return null;
    });
    const progress = vi.fn();
    return { progress, done: installUpdate({ rid: 9 }, progress) };
  }

  test("reports progress against the total, then asks for a restart", async () => {
    const { progress, done } = runWith([
      { event: "Started", data: { contentLength: 200 } },
      { event: "Progress", data: { chunkLength: 50 } },
      { event: "Progress", data: { chunkLength: 150 } },
      { event: "Finished" },
    ]);
    await done;
    expect(progress.mock.calls).toEqual([
      [0, 200],
      [50, 200],
      [200, 200],
      [200, 200],
    ]);
    expect(invoke.mock.calls).toEqual([
      ["plugin:updater|download_and_install", { rid: 9, onEvent: "__CHANNEL__:3" }],
      ["plugin:process|restart", {}],
    ]);
  });

  test("an unknown size reports null totals and the bytes at the end", async () => {
    const { progress, done } = runWith([
      { event: "Started", data: { contentLength: null } },
      { event: "Progress", data: { chunkLength: 10 } },
      { event: "Finished" },
    ]);
    await done;
    expect(progress.mock.calls).toEqual([
      [0, null],
      [10, null],
      [10, null],
    ]);
  });

  test("a failed download rejects and restarts nothing", async () => {
    channel.mockReturnValue("__CHANNEL__:1");
    invoke.mockRejectedValue("Could not download the update: timed out");
    await expect(installUpdate({ rid: 2 }, () => {})).rejects.toBe(
      "Could not download the update: timed out",
    );
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});

test.each([
  [0, 200, 0],
  [1, 3, 33],
  [1, 200, 1],
  [200, 200, 100],
  [10, null, null],
  [10, 0, null],
])("downloadPercent(%j, %j) is %j", (received, total, expected) => {
  expect(downloadPercent(received, total)).toBe(expected);
});

test.each([
  [
    { installError: "Could not download the update: x", installing: false, percent: null },
    "Could not download the update: x",
  ],
  [{ installError: "", installing: true, percent: 42 }, "Downloading\u2026 42%"],
  [{ installError: "", installing: true, percent: 0 }, "Downloading\u2026 0%"],
  [{ installError: "", installing: true, percent: null }, "Downloading\u2026"],
  [{ installError: "", installing: false, percent: null }, null],
])("statusLine(%j)", (state, expected) => {
  expect(statusLine(state)).toBe(expected);
});

describe("what the banner shows", () => {
  const offer = (severity, newVersion = "4.0.0", notes = "") => ({
    severity,
    newVersion,
    currentVersion: "3.10.1",
    notes,
  });

  test.each([
    [null, null, null, "none"],
    [offer("critical"), null, null, "modal"],
    [offer("critical"), null, "4.0.0", "strip"],
    [offer("critical"), null, "3.99.0", "modal"],
    [offer("routine", "3.10.2"), "3.10.2", null, "none"],
    [offer("routine", "3.10.3"), "3.10.2", null, "strip"],
    [offer("recommended", "3.11.0"), null, null, "strip"],
  ])("%j, dismissed %j, put aside %j: %s", (o, dismissed, setAside, expected) => {
    expect(bannerForm(o, dismissed, setAside)).toBe(expected);
  });

  test.each([
    [
      offer("critical"),
      null,
      "Version 4.0.0 corrects how profit is calculated.",
      "Figures from this version may be wrong until you update.",
    ],
    [
      offer("recommended", "3.11.0", "CSV export"),
      null,
      "Version 3.11.0 is available.",
      "New in this release: CSV export",
    ],
    [
      offer("recommended", "3.11.0"),
      null,
      "Version 3.11.0 is available.",
      "New in this release: improvements and fixes.",
    ],
    [
      offer("routine", "3.10.2"),
      null,
      "Version 3.10.2 is available.",
      "A small fix. Nothing you have already calculated changes.",
    ],
    [
      offer("routine", "3.10.2"),
      "Downloading\u2026 5%",
      "Version 3.10.2 is available.",
      "Downloading\u2026 5%",
    ],
  ])("strip of %j with status %j", (o, status, headline, detail) => {
    expect(stripTexts(o, status)).toEqual({ headline, detail });
  });
});

test("the web site opens through the opener, also outside the program", async () => {
  invoke.mockResolvedValue(null);
  await openWebsite();
  expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: PRODUCT_WEBSITE });
});
