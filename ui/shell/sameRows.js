// A list read again from the database, kept as the list on show when every row holds the same
// values in the same order: what the views work out from it (a month's profit over every SKU,
// for one) is then not worked out again for a reload that changed nothing.
export function keepSameRows(shown, next) {
  if (!Array.isArray(shown) || !Array.isArray(next) || shown.length !== next.length) return next;
  for (let i = 0; i < next.length; i++) {
    const a = shown[i];
    const b = next[i];
    if (a === b) continue;
    if (a === null || b === null || typeof a !== "object" || typeof b !== "object") return next;
    const keys = Object.keys(b);
    if (Object.keys(a).length !== keys.length) return next;
    for (const key of keys) if (!Object.is(a[key], b[key])) return next;
  }
  return shown;
}
