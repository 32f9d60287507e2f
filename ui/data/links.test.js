import { afterEach, describe, expect, test, vi } from "vitest";
import { listingUrl, openLink, openListing } from "./links.js";

describe("listingUrl", () => {
  test.each([
    ["amazon", "B0ABC12345", "https://www.amazon.in/dp/B0ABC12345"],
    ["amazon", "  B0ABC12345\t", "https://www.amazon.in/dp/B0ABC12345"],
    ["amazon", "   ", null],
    ["amazon", "", null],
    ["amazon", null, null],
    ["amazon", "A B&C", "https://www.amazon.in/dp/A%20B%26C"],
    ["amazon", "x-y_z.!~*'()", "https://www.amazon.in/dp/x-y_z.!~*'()"],
    ["amazon", "a/b?c#d", "https://www.amazon.in/dp/a%2Fb%3Fc%23d"],
    ["flipkart", "Blue Mug & Lid", "https://www.flipkart.com/search?q=Blue%20Mug%20%26%20Lid"],
    ["flipkart", "चाय", "https://www.flipkart.com/search?q=%E0%A4%9A%E0%A4%BE%E0%A4%AF"],
    ["meesho", "B0ABC12345", null],
    [null, "B0ABC12345", null],
    ["toString", "B0ABC12345", null],
  ])("%j with %j gives %j", (marketplace, code, expected) => {
    expect(listingUrl(marketplace, code)).toBe(expected);
  });
});

describe("openLink", () => {
  afterEach(() => {
    delete globalThis.window;
  });

  test("outside the shell it opens a new browser window and never calls the opener", async () => {
    globalThis.window = { open: vi.fn() };
    // Without the bridge a command would reject, so resolving shows that none was sent.
    await expect(openLink("https://example.com/guide")).resolves.toBeUndefined();
    expect(window.open).toHaveBeenCalledWith(
      "https://example.com/guide",
      "_blank",
      "noopener,noreferrer",
    );
  });

  test("inside the shell it asks the opener for the default browser", async () => {
    const bridge = { invoke: vi.fn().mockResolvedValue(null) };
    globalThis.window = { __ZENTALLY__: bridge, open: vi.fn() };
    await openListing("https://www.amazon.in/dp/B0ABC12345");
    expect(bridge.invoke).toHaveBeenCalledWith("plugin:opener|open_url", {
      url: "https://www.amazon.in/dp/B0ABC12345",
    });
    expect(window.open).not.toHaveBeenCalled();
  });

  test("a refused address rejects", async () => {
    globalThis.window = {
      __ZENTALLY__: { invoke: () => Promise.reject("Not allowed to open url file:///etc/passwd") },
    };
    await expect(openLink("file:///etc/passwd")).rejects.toBe(
      "Not allowed to open url file:///etc/passwd",
    );
  });
});
