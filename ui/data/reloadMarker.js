// The program loads the start page again, with this marker on its address, when the page stopped
// unexpectedly (its web process ended).
const RELOADED = "reloaded";

// True when this page was loaded again after the one before it stopped unexpectedly.
export function reloadedAfterStop() {
  if (typeof window === "undefined" || !window.location) return false;
  return new URLSearchParams(window.location.search).has(RELOADED);
}

// Takes the marker off the page's address once the page has said so.
export function forgetReload() {
  if (!reloadedAfterStop()) return;
  const url = new URL(window.location.href);
  url.searchParams.delete(RELOADED);
  window.history.replaceState(window.history.state, "", url.href);
}
