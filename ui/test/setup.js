import { afterEach } from "vitest";

if (typeof document !== "undefined") {
  const { cleanup } = await import("@testing-library/react");
  afterEach(() => cleanup());
  // jsdom lays nothing out, so it has nothing to scroll to.
  Element.prototype.scrollIntoView ??= () => {};
}
