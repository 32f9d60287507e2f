import { afterEach, describe, expect, test, vi } from "vitest";
import { channel, invoke, isInApp, jsonText, listen, verbatim } from "./host.js";

afterEach(() => {
  delete globalThis.window;
});

describe("outside the desktop shell", () => {
  test("isInApp is false without a window and without the bridge", () => {
    expect(isInApp()).toBe(false);
    globalThis.window = {};
    expect(isInApp()).toBe(false);
  });

  test("invoke and listen reject with a text", async () => {
    const text = "The desktop program is not available: this page runs outside its window.";
    await expect(invoke("plugin:app|version")).rejects.toBe(text);
    await expect(listen("drag-drop", () => {})).rejects.toBe(text);
    expect(() => channel(() => {})).toThrow(text);
  });
});

describe("inside the desktop shell", () => {
  test("commands, events and channels go through the bridge object", async () => {
    const unlisten = vi.fn();
    const bridge = {
      invoke: vi.fn().mockResolvedValue("3.10.1"),
      listen: vi.fn().mockResolvedValue(unlisten),
      channel: vi.fn().mockReturnValue("__CHANNEL__:7"),
    };
    globalThis.window = { __ZENTALLY__: bridge };
    expect(isInApp()).toBe(true);

    expect(await invoke("plugin:app|version")).toBe("3.10.1");
    expect(bridge.invoke).toHaveBeenLastCalledWith("plugin:app|version", {});
    await invoke("preview_orders_file", { path: "/tmp/a.txt" });
    expect(bridge.invoke).toHaveBeenLastCalledWith("preview_orders_file", { path: "/tmp/a.txt" });

    const handler = () => {};
    expect(await listen("drag-drop", handler)).toBe(unlisten);
    expect(bridge.listen).toHaveBeenCalledWith("drag-drop", handler);
    expect(channel(handler)).toBe("__CHANNEL__:7");
  });

  test("verbatim texts are the bridge's own wrapping, and plain strings without it", () => {
    expect(verbatim("{}")).toBe("{}");
    const wrapped = { text: "{}" };
    globalThis.window = { __ZENTALLY__: { verbatim: vi.fn().mockReturnValue(wrapped) } };
    expect(verbatim("{}")).toBe(wrapped);
    expect(window.__ZENTALLY__.verbatim).toHaveBeenCalledWith("{}");
    globalThis.window = { __ZENTALLY__: { invoke: vi.fn() } };
    expect(verbatim("{}")).toBe("{}");
  });

  test("JSON texts go by the bridge's reference when it has one, else written out once", () => {
    const value = { a: [1] };
    expect(jsonText(value)).toBe('{"a":[1]}');
    const wrapped = { ref: 1 };
    globalThis.window = { __ZENTALLY__: { json: vi.fn().mockReturnValue(wrapped) } };
    expect(jsonText(value)).toBe(wrapped);
    expect(window.__ZENTALLY__.json).toHaveBeenCalledWith(value);
    globalThis.window = { __ZENTALLY__: { verbatim: (text) => ({ text }) } };
    expect(jsonText(value)).toEqual({ text: '{"a":[1]}' });
  });

  test("a refusal reaches the caller as the native side's text", async () => {
    globalThis.window = {
      __ZENTALLY__: {
        invoke: () => Promise.reject("Command plugin:process|exit not allowed by ACL"),
      },
    };
    await expect(invoke("plugin:process|exit", { code: 0 })).rejects.toBe(
      "Command plugin:process|exit not allowed by ACL",
    );
  });
});
