import { useCallback, useLayoutEffect, useRef, useState } from "react";
import {
  defaultRangeExtractor,
  measureElement,
  observeElementRect,
  useVirtualizer,
} from "@tanstack/react-virtual";
import { rowSpans, withFocusedRow } from "./windowing.js";

// Rows drawn beyond each edge of the box, so that a short scroll finds them drawn.
const OVERSCAN = 5;

// A box that is not laid out (before its first layout, or in a document without layout) has no
// height; it is drawn as a window of this height, so it opens with rows rather than none.
export const UNLAID_HEIGHT = 480;

function observeLaidOutRect(instance, report) {
  return observeElementRect(instance, (rect) =>
    report(rect.height > 0 ? rect : { width: rect.width, height: UNLAID_HEIGHT }),
  );
}

// A row that measures nothing (not laid out) keeps its estimate, so that rows of no size never
// make the whole list fit the window.
function measuredOrEstimated(element, entry, instance) {
  const size = measureElement(element, entry, instance);
  return size > 0 ? size : instance.options.estimateSize(instance.indexFromElement(element));
}

function rowIndexOf(target) {
  const row = target?.closest?.("[data-index]");
  return row ? Number(row.getAttribute("data-index")) : null;
}

// A long list that draws only the rows in its scrolling box, plus a margin and the row that holds
// focus with its neighbours. `keyOf(item)` and `estimateSize(item)` (its height before it is
// measured) should be functions that keep their identity. The box gets `scrollRef`; a sticky
// header above the rows, if any, `headRef`; the element around the rows `focusProps`; each drawn
// row `ref={measureRow}` and `data-index`. `spans` lists the drawn rows and the gaps that stand
// for the others.
export function useWindowedRows({ items, keyOf, estimateSize, overscan = OVERSCAN }) {
  const scrollRef = useRef(null);
  const headRef = useRef(null);
  const [head, setHead] = useState(0);
  const [focused, setFocused] = useState(null);

  useLayoutEffect(() => {
    const element = headRef.current;
    if (!element) return undefined;
    const measure = () => setHead(element.offsetHeight);
    measure();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Kept the same while the items are, so that the rows' measurements are not worked out again
  // at every drawing.
  const getItemKey = useCallback((index) => keyOf(items[index]), [items, keyOf]);
  const estimate = useCallback((index) => estimateSize(items[index]), [items, estimateSize]);
  const rangeExtractor = useCallback(
    (range) => withFocusedRow(defaultRangeExtractor(range), focused, range.count),
    [focused],
  );

  const virtualizer = useVirtualizer({
    count: items.length,
    estimateSize: estimate,
    getItemKey,
    overscan,
    rangeExtractor,
    getScrollElement: () => scrollRef.current,
    initialRect: { width: 0, height: UNLAID_HEIGHT },
    observeElementRect: observeLaidOutRect,
    measureElement: measuredOrEstimated,
    // The rows begin under the header, and a row scrolled to stays clear of it.
    scrollMargin: head,
    scrollPaddingStart: head,
  });

  // Focus moving into a row (Tab, Shift+Tab or a click) brings the row into view; its neighbours
  // are drawn, so the next Tab finds them.
  const onFocus = useCallback(
    (event) => {
      const index = rowIndexOf(event.target);
      if (index === null || Number.isNaN(index)) return;
      setFocused(index);
      virtualizer.scrollToIndex(index);
    },
    [virtualizer],
  );
  // Focus leaving for another part of the page lets the row go; focus leaving the window keeps it.
  const onBlur = useCallback((event) => {
    const next = event.relatedTarget;
    if (next && !event.currentTarget.contains(next)) setFocused(null);
  }, []);

  return {
    scrollRef,
    headRef,
    spans: rowSpans(virtualizer.getVirtualItems(), virtualizer.getTotalSize(), head),
    measureRow: virtualizer.measureElement,
    focusProps: { onFocus, onBlur },
    virtualizer,
  };
}
