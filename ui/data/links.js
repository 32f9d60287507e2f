// Web addresses opened from the page: in the seller's default browser inside the desktop shell,
// in a new browser window otherwise.

import { isInApp } from "./host.js";
import { openUrl } from "./plugins.js";

export { isInApp };

const LISTING_PAGES = {
  amazon: (code) => `https://www.amazon.in/dp/${code}`,
  flipkart: (code) => `https://www.flipkart.com/search?q=${code}`,
};

export function listingUrl(marketplace, code) {
  const page = Object.hasOwn(LISTING_PAGES, marketplace) ? LISTING_PAGES[marketplace] : null;
  if (page === null) return null;
  const trimmed = String(code ?? "").trim();
  if (trimmed === "") return null;
  return page(encodeURIComponent(trimmed));
}

export async function openLink(url) {
  if (!isInApp()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await openUrl(url);
}

export async function openListing(url) {
  await openLink(url);
}
