// Update offers: how far the offered version is from the running one, the check with its
// time-out, and the download and install with progress.

import { checkUpdate, downloadAndInstallUpdate, openUrl, restartProgram } from "../data/plugins.js";

export const CHECK_TIMEOUT_MS = 10_000;
export const CHECK_INTERVAL_MS = 3_600_000;
export const MIN_CHECK_GAP_MS = 300_000;
export const PRODUCT_WEBSITE = "https://zentally.app/";

const VERSION = /^\s*v?(\d+)\.(\d+)\.(\d+)/;

export function parseVersion(text) {
  const match = VERSION.exec(String(text ?? ""));
  if (!match) return null;
  return { major: Number(match[1]), minor: Number(match[2]), patch: Number(match[3]) };
}

export function updateSeverity(current, offered) {
  const a = parseVersion(current);
  const b = parseVersion(offered);
  if (a === null || b === null || a.major !== b.major) return "critical";
  if (a.minor !== b.minor) return "recommended";
  return "routine";
}

function updateInfo(offer) {
  return {
    update: offer,
    currentVersion: offer.currentVersion,
    newVersion: offer.version,
    severity: updateSeverity(offer.currentVersion, offer.version),
    notes: typeof offer.body === "string" ? offer.body.trim() : "",
  };
}

// Never fails: a check that errs, offers nothing or takes longer than the time-out answers null.
// A check that loses the race goes on, and its answer is dropped.
export async function checkForUpdate() {
  let timer;
  const timeout = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), CHECK_TIMEOUT_MS);
  });
  try {
    const offer = await Promise.race([checkUpdate(), timeout]);
    return offer ? updateInfo(offer) : null;
  } catch (failure) {
    console.error("Update check failed (continuing without it):", failure);
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// Whether a check may start now. Forced checks only wait for a running install.
export function checkDue({ now, lastStart, forced, installing }) {
  if (installing) return false;
  return forced || now - lastStart >= MIN_CHECK_GAP_MS;
}

// `progress` receives (bytes so far, total bytes or null).
export async function installUpdate(update, progress) {
  let received = 0;
  let total = null;
  await downloadAndInstallUpdate(update.rid, (message) => {
    if (message?.event === "Started") {
      total = message.data?.contentLength ?? null;
      progress(0, total);
    } else if (message?.event === "Progress") {
      received += message.data?.chunkLength ?? 0;
      progress(received, total);
    } else if (message?.event === "Finished") {
      progress(total ?? received, total);
    }
  });
  await restartProgram();
}

export function downloadPercent(received, total) {
  if (!total) return null;
  return Math.round((received / total) * 100);
}

export function openWebsite() {
  return openUrl(PRODUCT_WEBSITE);
}

// The line under an offer: the install's failure, else its progress, else nothing.
export function statusLine({ installError, installing, percent }) {
  if (installError) return installError;
  if (!installing) return null;
  return percent === null || percent === undefined
    ? "Downloading\u2026"
    : `Downloading\u2026 ${percent}%`;
}

// "none", "modal" (a critical offer not put aside) or "strip".
export function bannerForm(offer, dismissedVersion, setAsideVersion) {
  if (!offer || offer.newVersion === dismissedVersion) return "none";
  if (offer.severity === "critical" && offer.newVersion !== setAsideVersion) return "modal";
  return "strip";
}

// The strip's two parts: the headline and, muted after it, the status line or the detail.
export function stripTexts(offer, status) {
  const critical = offer.severity === "critical";
  const headline = critical
    ? `Version ${offer.newVersion} corrects how profit is calculated.`
    : `Version ${offer.newVersion} is available.`;
  if (status) return { headline, detail: status };
  if (critical)
    return { headline, detail: "Figures from this version may be wrong until you update." };
  if (offer.severity === "recommended") {
    return { headline, detail: `New in this release: ${offer.notes || "improvements and fixes."}` };
  }
  return { headline, detail: "A small fix. Nothing you have already calculated changes." };
}
