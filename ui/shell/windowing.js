// What a windowed list draws: the rows in the window, the focused row and its neighbours, and
// empty space for the rows between them, so the scroll bar and the rows' places stay true.

// The indexes to draw: the window's, plus the focused row and the one on each side of it, so that
// Tab and Shift+Tab always find the next row drawn and the row being edited is never dropped.
export function withFocusedRow(indexes, focused, count) {
  if (focused === null || focused === undefined) return indexes;
  const extra = [focused - 1, focused, focused + 1].filter((i) => i >= 0 && i < count);
  if (extra.every((i) => indexes.includes(i))) return indexes;
  return [...new Set([...indexes, ...extra])].sort((a, b) => a - b);
}

// Drawn rows in order, with a gap before, between and after them wherever rows are not drawn.
// `items` are the virtualizer's ({index, key, start, end}, starting at `listStart`), `total` the
// height of every row together.
export function rowSpans(items, total, listStart = 0) {
  const spans = [];
  let at = listStart;
  for (const item of items) {
    if (item.start > at) spans.push({ gap: item.start - at, key: `gap-${item.index}` });
    spans.push({ item, key: item.key });
    at = Math.max(at, item.end);
  }
  const end = listStart + total;
  if (end > at) spans.push({ gap: end - at, key: "gap-end" });
  return spans;
}
