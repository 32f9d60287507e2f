// The only module that knows how the page reaches the native half. The desktop shell installs
// its bridge object as window.__ZENTALLY__ before the page's scripts run; everything else in the
// page calls `invoke`, `listen` and `channel` from here.

const UNAVAILABLE = "The desktop program is not available: this page runs outside its window.";

function bridge() {
  if (typeof window === "undefined") return null;
  return window.__ZENTALLY__ ?? null;
}

// True inside the desktop shell, false in a plain browser.
export function isInApp() {
  return bridge() !== null;
}

// Runs one command: resolves with its JSON value, rejects with the native side's message text.
export function invoke(command, args = {}) {
  const host = bridge();
  if (host === null) return Promise.reject(UNAVAILABLE);
  return host.invoke(command, args ?? {});
}

// Wraps a large string argument of `invoke` so that it reaches the native side as it is, not
// written into the request's JSON a second time. Outside the shell it stays the string.
export function verbatim(text) {
  const host = bridge();
  return host?.verbatim ? host.verbatim(text) : text;
}

// The JSON text of `value` as an argument of `invoke`. A value the program answered (and the page
// has not changed) is sent by reference while the program still keeps its text; anything else is
// written out once, as `verbatim` sends it. Outside the shell it is the JSON text.
export function jsonText(value) {
  const host = bridge();
  return host?.json ? host.json(value) : verbatim(JSON.stringify(value));
}

// Subscribes `handler` to a native event; resolves with a function that ends the subscription.
// The handler receives { event, id, payload }.
export function listen(event, handler) {
  const host = bridge();
  if (host === null) return Promise.reject(UNAVAILABLE);
  return host.listen(event, handler);
}

// A channel through which one command streams messages to `onMessage` while it runs; pass the
// answer as an argument of that command.
export function channel(onMessage) {
  const host = bridge();
  if (host === null) throw new Error(UNAVAILABLE);
  return host.channel(onMessage);
}
