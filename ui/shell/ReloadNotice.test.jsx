import { afterEach, describe, expect, test } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import ReloadNotice from "./ReloadNotice.jsx";

const TEXT = "The page stopped unexpectedly and was reloaded. Your saved data is safe.";

function openAt(address) {
  window.history.replaceState(null, "", address);
}

afterEach(() => openAt("/index.html"));

describe("the notice after the program loaded the page again", () => {
  test.each([
    ["/index.html?reloaded", true],
    ["/index.html?reloaded=1", true],
    ["/index.html?other=1&reloaded", true],
    ["/index.html", false],
    ["/index.html?reload", false],
    ["/index.html#reloaded", false],
  ])("at %s shows: %s", (address, shown) => {
    openAt(address);
    render(<ReloadNotice />);
    expect(screen.queryByRole("status")?.textContent ?? null).toBe(shown ? TEXT : null);
  });

  test("takes the marker off the address, so that a later mount says nothing", () => {
    openAt("/index.html?other=1&reloaded");
    const first = render(<ReloadNotice />);
    expect(screen.getByRole("status").textContent).toBe(TEXT);
    expect(window.location.pathname + window.location.search).toBe("/index.html?other=1");
    first.unmount();
    render(<ReloadNotice />);
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("Dismiss hides it", async () => {
    openAt("/index.html?reloaded");
    render(<ReloadNotice />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Dismiss" })));
    expect(screen.queryByRole("status")).toBeNull();
  });
});
