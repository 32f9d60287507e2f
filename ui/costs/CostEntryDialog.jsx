import { memo, useCallback, useRef, useState } from "react";
import { saveSkuCost } from "../data/database.js";
import { formatCount } from "../data/format.js";
import { PrimaryButton, SecondaryButton } from "../shell/Buttons.jsx";
import Modal from "../shell/Modal.jsx";
import { createKeyedStore } from "../shell/keyedStore.js";
import { useKeyedValue, useStoreFigure } from "../shell/useKeyedValue.js";
import { useWindowedRows } from "../shell/useWindowedRows.js";
import { WindowedRows } from "../shell/WindowedRows.jsx";
import { DraftCells, ListingButton } from "./CostCells.jsx";
import {
  EMPTY_DRAFT,
  costSaveFailure,
  costToDraft,
  costsBySku,
  draftToCost,
  hasNotANumber,
  isDraftCosted,
  needsSave,
  notANumberMessage,
} from "./costDrafts.js";

const HEADINGS = ["SKU", "Cost price", "GST %", "Packing", "Others", "Total CP"];
// At least as wide as a large total, so that the column holds still while rows scroll through.
const TOTAL_WIDTH = "min-w-[11ch]";

// A row with its product line, as drawn before it is measured.
const ROW_HEIGHT = 49;
const estimateRow = () => ROW_HEIGHT;
const skuOf = (row) => row.sku;

// One SKU's row; it draws again only when its own draft changes.
const DialogRow = memo(function DialogRow({
  row,
  index,
  marketplace,
  drafts,
  onChange,
  measureRow,
}) {
  const draft = useKeyedValue(drafts, row.sku) ?? EMPTY_DRAFT;
  const change = useCallback((field, value) => onChange(row.sku, field, value), [onChange, row]);
  return (
    <tr
      ref={measureRow}
      data-index={index}
      aria-rowindex={index + 2}
      className="border-t border-neutral-100 dark:border-neutral-800"
    >
      <td className="w-full max-w-0 py-2 pr-3">
        <div className="break-all">
          <span className="font-medium">{row.sku}</span>
          <ListingButton sku={row.sku} marketplace={marketplace} code={row.asin} />
        </div>
        <div
          className="truncate text-xs text-neutral-500 dark:text-neutral-400"
          title={row.productName || undefined}
        >
          {row.productName || `${formatCount(row.unitsSold)} units sold`}
        </div>
      </td>
      <DraftCells sku={row.sku} draft={draft} onChange={change} />
    </tr>
  );
});

// The notes and buttons under the table: the count of SKUs still without a cost follows the
// drafts, worked out as each one changes rather than over every row.
function DialogFooter({ drafts, heldBack, error, saving, finished, onSkip, onSave }) {
  const missing = useStoreFigure(drafts, drafts.counted);
  const stillHeldBack = useStoreFigure(drafts, () => {
    const skus = heldBack.filter((sku) => hasNotANumber(drafts.get(sku) ?? EMPTY_DRAFT));
    return skus.length > 0 ? notANumberMessage(skus) : "";
  });
  return (
    <div className="space-y-2 border-t border-neutral-200 px-6 py-4 dark:border-neutral-800">
      {error && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
      {stillHeldBack && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {stillHeldBack}
        </p>
      )}
      <p className="text-xs text-neutral-500 dark:text-neutral-400">
        Total CP = cost price + GST on it + packing + others. If you claim input tax credit on your
        purchases, leave GST at 0 — you get that back, so counting it here would understate your
        profit.
      </p>
      {missing > 0 && (
        <p className="text-xs text-amber-700 dark:text-amber-400">
          {formatCount(missing)} still missing a cost price — those count as ₹0 COGS, so profit will
          read higher than it is.
        </p>
      )}
      <div className="flex justify-end gap-2 pt-1">
        <SecondaryButton onClick={onSkip} disabled={saving || finished}>
          Skip for now
        </SecondaryButton>
        <PrimaryButton onClick={onSave} disabled={saving || finished} className="min-w-48">
          {saving ? "Saving…" : "Save & view dashboard"}
        </PrimaryButton>
      </div>
    </div>
  );
}

export function CostEntryDialog({ workspaceId, skuBreakdown, existingCosts, marketplace, onDone }) {
  const [rows] = useState(() => skuBreakdown ?? []);
  // Built once: the costs of the moment the dialog opens, and a draft for every SKU of the
  // report, drawn or not.
  const [saved] = useState(() => costsBySku(existingCosts));
  const [drafts] = useState(() =>
    createKeyedStore(
      rows.map((row) => [row.sku, costToDraft(saved.get(row.sku))]),
      { counts: (draft) => !isDraftCosted(draft) },
    ),
  );
  const [saving, setSaving] = useState(false);
  const [finished, setFinished] = useState(false);
  const [error, setError] = useState("");
  // The SKUs whose drafts were not numbers when the seller last asked to save; the message names
  // those still not mended.
  const [heldBack, setHeldBack] = useState([]);
  // The root closes the dialog a little after `onDone`; until then both buttons stay off, so
  // `onDone` is called once and no later save reports into a dialog that has gone.
  const doneRef = useRef(false);

  const { scrollRef, headRef, spans, measureRow, focusProps } = useWindowedRows({
    items: rows,
    keyOf: skuOf,
    estimateSize: estimateRow,
  });

  const draftOf = (sku) => drafts.get(sku) ?? EMPTY_DRAFT;

  const change = useCallback(
    (sku, field, value) => drafts.set(sku, { ...(drafts.get(sku) ?? EMPTY_DRAFT), [field]: value }),
    [drafts],
  );

  function finish() {
    if (doneRef.current) return;
    doneRef.current = true;
    setFinished(true);
    onDone();
  }

  async function saveAll() {
    if (doneRef.current || saving) return;
    // A draft that is not a number is never dropped in silence: nothing is saved until it is
    // mended or cleared.
    const notNumbers = rows.filter((row) => hasNotANumber(draftOf(row.sku))).map((row) => row.sku);
    setHeldBack(notNumbers);
    if (notNumbers.length > 0) {
      setError("");
      return;
    }
    setSaving(true);
    setError("");
    try {
      for (const row of rows) {
        const draft = draftOf(row.sku);
        if (!needsSave(draft, saved.get(row.sku))) continue;
        await saveSkuCost(workspaceId, row.sku, draftToCost(draft));
      }
      finish();
    } catch (failure) {
      setError(costSaveFailure(failure));
      setSaving(false);
    }
  }

  return (
    <Modal
      labelledBy="cost-entry-title"
      className="flex max-h-[85vh] max-w-4xl flex-col border-neutral-200 dark:border-neutral-800"
    >
      <div className="border-b border-neutral-200 px-6 py-4 dark:border-neutral-800">
        <h2 id="cost-entry-title" className="text-lg font-semibold">
          Enter SKU cost prices
        </h2>
        <p className="mt-1 text-sm text-neutral-500 dark:text-neutral-400">
          {formatCount(rows.length)} SKUs in this report. Open a listing to check which product a
          code is before you price it. The total is what net profit is charged at, per unit.
        </p>
      </div>
      <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto px-6">
        <table className="w-full text-sm" aria-rowcount={rows.length + 1}>
          <thead ref={headRef} className="sticky top-0 z-10 bg-white dark:bg-neutral-900">
            <tr
              aria-rowindex={1}
              className="text-xs tracking-wide text-neutral-500 uppercase dark:text-neutral-400"
            >
              {HEADINGS.map((heading, i) => (
                <th
                  key={heading}
                  scope="col"
                  className={`py-2 font-normal whitespace-nowrap ${i === 0 ? "pr-3 text-left" : "px-2 text-right"} ${heading === "Total CP" ? TOTAL_WIDTH : ""}`}
                >
                  {heading}
                </th>
              ))}
            </tr>
          </thead>
          <tbody {...focusProps}>
            <WindowedRows
              spans={spans}
              colSpan={HEADINGS.length}
              row={(index, key) => (
                <DialogRow
                  key={key}
                  row={rows[index]}
                  index={index}
                  marketplace={marketplace}
                  drafts={drafts}
                  onChange={change}
                  measureRow={measureRow}
                />
              )}
            />
          </tbody>
        </table>
      </div>
      <DialogFooter
        drafts={drafts}
        heldBack={heldBack}
        error={error}
        saving={saving}
        finished={finished}
        onSkip={finish}
        onSave={saveAll}
      />
    </Modal>
  );
}

export default CostEntryDialog;
