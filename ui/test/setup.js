import { afterEach } from "vitest";

if (typeof document !== "undefined") {
  const { cleanup } = await import("@testing-library/react");
  afterEach(() => cleanup());
  // jsdom lays nothing out, so it has nothing to scroll to.
  Element.prototype.scrollIntoView ??= () => {};
  // It keeps a scroll position that is set, but has no scrollTo; this one moves there and, as a
  // browser does, tells the listeners afterwards.
  Element.prototype.scrollTo ??= function scrollTo(options, y) {
    const top = typeof options === "object" ? options?.top : y;
    if (top === undefined || top === this.scrollTop) return;
    this.scrollTop = top;
    queueMicrotask(() => this.dispatchEvent(new Event("scroll")));
  };
}
