// The upload screen's rules without React: which files a slot accepts, what a drop lands on,
// how a slot's list changes, and what still stands between the seller and Calculate.

import { windowForMonth } from "./monthWindows.js";

export function hasExtension(path, extensions) {
  const name = String(path).toLowerCase();
  return extensions.some((extension) => name.endsWith(extension.toLowerCase()));
}

export function dialogExtensions(slot) {
  return slot.extensions.map((extension) => extension.replace(/^\./, ""));
}

export function isPointInside(element, x, y) {
  if (!element) return false;
  const box = element.getBoundingClientRect();
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// The event's position is in physical pixels; boxes are measured in CSS pixels.
export function dropTargetSlot(slots, boxOf, position, pixelRatio) {
  const ratio = pixelRatio || 1;
  const x = (position?.x ?? NaN) / ratio;
  const y = (position?.y ?? NaN) / ratio;
  return slots.find((slot) => isPointInside(boxOf(slot.id), x, y)) ?? null;
}

// What a drop on a slot adds: { paths } or, when no file fits the slot, { error }.
export function dropOutcome(slot, paths) {
  const fitting = (paths ?? []).filter((path) => hasExtension(path, slot.extensions));
  if (fitting.length === 0) {
    return {
      error: `That file isn't ${slot.extensions.join(" or ")} — check the box you dropped it on.`,
    };
  }
  return { paths: slot.multiple ? fitting : [fitting[0]] };
}

export function newUploadFile(path, slot) {
  return {
    path,
    rowCount: null,
    countLoading: Boolean(slot.preview || slot.count),
    countError: null,
    preview: null,
  };
}

// The slot's list after adding paths: a single slot's new file replaces the old one; a path the
// list already holds is not added twice.
export function addedFiles(current, slot, paths) {
  const kept = slot.multiple ? (current ?? []) : [];
  const next = [...kept];
  for (const path of paths) {
    if (!next.some((file) => file.path === path)) next.push(newUploadFile(path, slot));
  }
  return next;
}

// Applies a command's answer to the entry with that path, if the slot still lists one.
export function updatedFiles(current, path, changes) {
  if (!current || !current.some((file) => file.path === path)) return current;
  return current.map((file) => (file.path === path ? { ...file, ...changes } : file));
}

export function uploadReadiness(entry, filesBySlot) {
  const missing = entry.files.filter(
    (slot) => !slot.optional && (filesBySlot[slot.id]?.length ?? 0) === 0,
  );
  const refused = entry.files.some((slot) =>
    (filesBySlot[slot.id] ?? []).some((file) => file.countError),
  );
  return { missing, refused, ready: missing.length === 0 && !refused && Boolean(entry.parse) };
}

export function blockedText(missing) {
  if (missing.length > 0) {
    return `Still needed: ${missing.map((slot) => slot.label.toLowerCase()).join(", ")}`;
  }
  return "Replace the file marked in red above to continue.";
}

export function dateWarningSummary(count) {
  const first =
    count === 1
      ? "One report's dates don't look right (see above)."
      : "Your reports' dates don't look right (see above).";
  return `${first} You can still calculate, but the profit may be wrong until you export again.`;
}

export function calculateLabel(calculating, warningCount) {
  if (calculating) return "Calculating…";
  return warningCount > 0 ? "Calculate anyway" : "Calculate net profit";
}

// The paths handed to the entry's parse: every slot, in list order, empty ones included.
export function pathsBySlot(entry, filesBySlot) {
  return Object.fromEntries(
    entry.files.map((slot) => [slot.id, (filesBySlot[slot.id] ?? []).map((f) => f.path)]),
  );
}

// The month the picker moves to when the orders report names one, with its note; null when the
// picker stays (already that month, or a month the list does not offer).
export function monthFromOrders(monthKey, selectedKey, months, today) {
  if (!monthKey) return null;
  const window = windowForMonth(monthKey, today);
  if (window.key === selectedKey || !months.some((m) => m.key === window.key)) return null;
  return {
    key: window.key,
    note: `Your orders report is for ${window.label}, so the month above now shows ${window.label}.`,
  };
}
