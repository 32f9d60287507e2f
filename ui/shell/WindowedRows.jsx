// The drawn rows of a windowed table or list, with the space that stands for the rows that are
// not drawn. That space is hidden from assistive technology, which reads the rows' own count and
// positions instead. `row(index, key)` draws one row.

// The box a windowed list scrolls in on the page: at most 70 % of the window's height, with room
// at its right for a scroll bar drawn over the rows.
export const WINDOW_BOX_CLASSES = "max-h-[70vh] overflow-auto pr-2";

export function WindowedRows({ spans, colSpan, row }) {
  return spans.map((span) =>
    span.item ? (
      row(span.item.index, span.key)
    ) : (
      <tr key={span.key} aria-hidden="true">
        <td colSpan={colSpan} style={{ height: span.gap, padding: 0 }} />
      </tr>
    ),
  );
}

export function WindowedItems({ spans, item }) {
  return spans.map((span) =>
    span.item ? (
      item(span.item.index, span.key)
    ) : (
      <li key={span.key} aria-hidden="true" style={{ height: span.gap }} />
    ),
  );
}
