import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import UpdateBanner from "./UpdateBanner.jsx";
import { channel, invoke } from "../data/host.js";
import { PRODUCT_WEBSITE } from "./updates.js";

vi.mock("../data/host.js", () => ({ invoke: vi.fn(), channel: vi.fn() }));

const offer = (version, body = "") => ({ rid: 1, currentVersion: "3.10.1", version, body });
let offered;
let download;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-16T10:00:00Z"));
  offered = null;
  download = async () => null;
  invoke.mockReset();
  invoke.mockImplementation(async (command, args) => {
    if (command === "plugin:updater|check") return offered;
    if (command === "plugin:updater|download_and_install") return download(args);
    return null;
  });
  channel.mockReset();
});
afterEach(() => vi.useRealTimers());

const checks = () => invoke.mock.calls.filter(([c]) => c === "plugin:updater|check").length;
const settle = () => act(async () => {});
const pass = (ms) => act(async () => vi.advanceTimersByTimeAsync(ms));
const focus = () => act(async () => window.dispatchEvent(new Event("focus")));
const click = (name) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

describe("a critical offer", () => {
  test("opens the warning at start; continuing leaves the amber strip without Not now", async () => {
    offered = offer("4.0.0", "Fees are now split by SKU.\nReturns count once.");
    render(<UpdateBanner />);
    await settle();
    const dialog = screen.getByRole("dialog");
    expect(screen.getByRole("heading").textContent).toBe(
      "Your figures may be wrong on this version",
    );
    expect(dialog.textContent).toContain(
      "Version 4.0.0 changes how profit is worked out. Anything you calculated on version 3.10.1 " +
        "\u2014 including anything you have already filed \u2014 could be wrong until you update " +
        "and run the month again.",
    );
    expect(screen.getByText("What changed")).not.toBeNull();
    expect(screen.getByText(/Fees are now split/).textContent).toBe(
      "Fees are now split by SKU.\nReturns count once.",
    );
    await click("Continue on 3.10.1");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("Version 4.0.0 corrects how profit is calculated.")).not.toBeNull();
    expect(
      screen.getByText("Figures from this version may be wrong until you update."),
    ).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Not now" })).toBeNull();
    expect(screen.getByRole("button", { name: "Install and restart" })).not.toBeNull();
  });

  test("the warning owns the keyboard: the page behind is inert and Tab stays on its buttons", async () => {
    offered = offer("4.0.0");
    const { container } = render(
      <>
        <button type="button">Calculate net profit</button>
        <UpdateBanner />
      </>,
    );
    await settle();
    const dialog = screen.getByRole("dialog");
    expect(document.activeElement).toBe(dialog);
    expect(container.hasAttribute("inert")).toBe(true);
    const names = [];
    for (let i = 0; i < 3; i += 1) {
      fireEvent.keyDown(document.activeElement, { key: "Tab" });
      names.push(document.activeElement.textContent);
    }
    expect(names).toEqual(["Continue on 3.10.1", "Update and restart", "Continue on 3.10.1"]);
    fireEvent.keyDown(document.activeElement, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBe(dialog);
    await click("Continue on 3.10.1");
    expect(container.hasAttribute("inert")).toBe(false);
  });

  test("without notes says none were published; a failed install offers the web site", async () => {
    offered = offer("4.0.0");
    download = async () => {
      throw "Could not download the update: connection reset";
    };
    render(<UpdateBanner />);
    await settle();
    expect(
      screen.getByText(
        "No detail was published with this release. Check the website, or ask support what changed before relying on figures from this version.",
      ),
    ).not.toBeNull();
    await click("Update and restart");
    const status = screen.getByText("Could not download the update: connection reset");
    expect(status.className).toContain("text-red");
    await click("Download it from the website instead");
    expect(invoke).toHaveBeenLastCalledWith("plugin:opener|open_url", { url: PRODUCT_WEBSITE });
    expect(screen.getByRole("button", { name: "Continue on 3.10.1" })).not.toBeNull();
  });
});

describe("strips", () => {
  test("a routine offer dismissed with Not now stays hidden for that version only", async () => {
    offered = offer("3.10.2");
    const { container } = render(<UpdateBanner />);
    await settle();
    expect(container.textContent).toBe(
      "Version 3.10.2 is available. A small fix. Nothing you have already calculated changes.Install and restart",
    );
    await click("Not now");
    expect(container.textContent).toBe("");
    await pass(3_600_000);
    expect(checks()).toBe(2);
    expect(container.textContent).toBe("");
    offered = offer("3.11.0", "CSV export");
    await pass(3_600_000);
    expect(container.textContent).toContain(
      "Version 3.11.0 is available. New in this release: CSV export",
    );
  });

  test("focus starts a check only five minutes after the last one", async () => {
    render(<UpdateBanner />);
    await settle();
    expect(checks()).toBe(1);
    await pass(60_000);
    await focus();
    await pass(60_000);
    await focus();
    expect(checks()).toBe(1);
    await pass(180_000);
    await focus();
    expect(checks()).toBe(2);
  });

  test("a download of unknown size shows no percentage; a known one does", async () => {
    offered = offer("3.11.0");
    let send;
    let finish;
    channel.mockImplementation((handler) => {
      send = handler;
      return "__CHANNEL__:1";
    });
    download = () => new Promise((resolve) => (finish = resolve));
    render(<UpdateBanner />);
    await settle();
    await click("Install and restart");
    act(() => send({ event: "Started", data: { contentLength: null } }));
    act(() => send({ event: "Progress", data: { chunkLength: 4096 } }));
    expect(screen.getByText("Downloading\u2026")).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Install and restart" })).toBeNull();
    act(() => send({ event: "Started", data: { contentLength: 16384 } }));
    act(() => send({ event: "Progress", data: { chunkLength: 4096 } }));
    expect(screen.getByText("Downloading\u2026 50%")).not.toBeNull();
    await act(async () => finish(null));
    expect(invoke).toHaveBeenLastCalledWith("plugin:process|restart", {});
  });

  test("a failed install shows its message and brings the buttons back", async () => {
    offered = offer("3.11.0");
    download = async () => {
      throw new Error("The update's signature does not match.");
    };
    render(<UpdateBanner />);
    await settle();
    await click("Install and restart");
    expect(screen.getByText("The update's signature does not match.")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Install and restart" })).not.toBeNull();
    await click("Get it from the website");
    expect(invoke).toHaveBeenLastCalledWith("plugin:opener|open_url", { url: PRODUCT_WEBSITE });
  });

  test("a check answering after ten seconds leaves the banner empty until a later check", async () => {
    let late;
    invoke.mockImplementationOnce(() => new Promise((resolve) => (late = resolve)));
    const { container } = render(<UpdateBanner />);
    await pass(10_000);
    await act(async () => late(offer("3.10.2")));
    expect(container.textContent).toBe("");
    offered = offer("3.10.2");
    await pass(3_600_000);
    expect(container.textContent).toContain("Version 3.10.2 is available.");
  });
});
