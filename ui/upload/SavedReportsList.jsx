import { memo } from "react";
import { FileText, Trash2 } from "lucide-react";
import { deleteSavedReport } from "../data/database.js";
import { formatDate } from "../data/format.js";
import { useWindowedRows } from "../shell/useWindowedRows.js";
import { WINDOW_BOX_CLASSES, WindowedItems } from "../shell/WindowedRows.jsx";
import { marketplaceLabel } from "./marketplaces.js";

// An item with its two lines and the space under it, as drawn before it is measured.
const ITEM_HEIGHT = 60;
const estimateItem = () => ITEM_HEIGHT;
const idOf = (saved) => saved.id;

const SavedReportItem = memo(function SavedReportItem({
  saved,
  index,
  count,
  onOpenSaved,
  onRemove,
  measureRow,
}) {
  return (
    <li
      ref={measureRow}
      data-index={index}
      aria-setsize={count}
      aria-posinset={index + 1}
      className="flex items-center gap-1.5 pb-1.5"
    >
      <button
        type="button"
        onClick={() => onOpenSaved(saved.id)}
        className="flex min-w-0 flex-1 items-center gap-3 rounded-md border border-neutral-200 px-3 py-2 text-left hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-900"
      >
        <FileText size={16} className="shrink-0 text-neutral-400" aria-hidden="true" />
        <span className="min-w-0">
          <span className="block truncate text-sm font-medium text-neutral-900 dark:text-neutral-100">
            {saved.label}
          </span>
          <span className="block text-xs text-neutral-500 dark:text-neutral-400">
            {`${marketplaceLabel(saved.marketplace)} · saved ${formatDate(saved.saved_at)}`}
          </span>
        </span>
      </button>
      <button
        type="button"
        title={`Delete the ${saved.label} report`}
        aria-label={`Delete the ${saved.label} report`}
        onClick={() => onRemove(saved.id)}
        className="rounded-md p-2 text-neutral-500 hover:bg-neutral-100 hover:text-red-600 dark:hover:bg-neutral-800"
      >
        <Trash2 size={14} aria-hidden="true" />
      </button>
    </li>
  );
});

// The saved months, drawn a window at a time in a box of their own.
function SavedReportItems({ savedReports, onOpenSaved, onRemove }) {
  const { scrollRef, spans, measureRow, focusProps } = useWindowedRows({
    items: savedReports,
    keyOf: idOf,
    estimateSize: estimateItem,
  });
  return (
    <div ref={scrollRef} className={`mt-3 ${WINDOW_BOX_CLASSES}`}>
      <ul {...focusProps}>
        <WindowedItems
          spans={spans}
          item={(index, key) => (
            <SavedReportItem
              key={key}
              saved={savedReports[index]}
              index={index}
              count={savedReports.length}
              onOpenSaved={onOpenSaved}
              onRemove={onRemove}
              measureRow={measureRow}
            />
          )}
        />
      </ul>
    </div>
  );
}

export function SavedReportsList({
  workspaceId,
  savedReports,
  onOpenSaved,
  onSavedReportsChanged,
}) {
  if (!savedReports || savedReports.length === 0) return null;

  // A failed deletion leaves the item where it is; the seller is not told.
  const remove = (id) =>
    deleteSavedReport(workspaceId, id).then(
      () => onSavedReportsChanged?.(),
      () => {},
    );

  return (
    <section className="mt-8 border-t border-neutral-200 pt-5 dark:border-neutral-800">
      <h2 className="text-sm font-medium text-neutral-900 dark:text-neutral-100">Saved reports</h2>
      <p className="mt-0.5 text-sm text-neutral-500 dark:text-neutral-400">
        Kept on this computer so you don't have to re-export to look at a past month.
      </p>
      <SavedReportItems savedReports={savedReports} onOpenSaved={onOpenSaved} onRemove={remove} />
    </section>
  );
}
