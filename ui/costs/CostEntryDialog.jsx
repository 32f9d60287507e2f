import { useEffect, useRef, useState } from "react";
import { saveSkuCost } from "../data/database.js";
import { PrimaryButton, SecondaryButton } from "../shell/Buttons.jsx";
import Modal from "../shell/Modal.jsx";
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

// A month of many SKUs opens with its first rows and adds the rest a batch a turn, so that the
// dialog shows at once and the window keeps drawing meanwhile.
const FIRST_ROWS = 40;
const MORE_ROWS = 80;

export function CostEntryDialog({ workspaceId, skuBreakdown, existingCosts, marketplace, onDone }) {
  const rows = skuBreakdown ?? [];
  // Built once: the costs of the moment the dialog opens.
  const [saved] = useState(() => costsBySku(existingCosts));
  const [drafts, setDrafts] = useState(() =>
    Object.fromEntries(rows.map((row) => [row.sku, costToDraft(saved.get(row.sku))])),
  );
  const [shownRows, setShownRows] = useState(FIRST_ROWS);
  const [saving, setSaving] = useState(false);
  const [finished, setFinished] = useState(false);
  const [error, setError] = useState("");
  // The SKUs whose drafts were not numbers when the seller last asked to save; the message names
  // those still not mended.
  const [heldBack, setHeldBack] = useState([]);
  // The root closes the dialog a little after `onDone`; until then both buttons stay off, so
  // `onDone` is called once and no later save reports into a dialog that has gone.
  const doneRef = useRef(false);

  const draftOf = (sku) => drafts[sku] ?? EMPTY_DRAFT;
  const missing = rows.filter((row) => !isDraftCosted(draftOf(row.sku))).length;
  const stillHeldBack = heldBack.filter((sku) => hasNotANumber(draftOf(sku)));

  useEffect(() => {
    if (shownRows >= rows.length) return undefined;
    const timer = setTimeout(() => setShownRows((n) => n + MORE_ROWS), 0);
    return () => clearTimeout(timer);
  }, [shownRows, rows.length]);

  function change(sku, field, value) {
    setDrafts((d) => ({ ...d, [sku]: { ...(d[sku] ?? EMPTY_DRAFT), [field]: value } }));
  }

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
          {rows.length} SKUs in this report. Open a listing to check which product a code is before
          you price it. The total is what net profit is charged at, per unit.
        </p>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-6">
        <table className="w-full text-sm">
          <thead className="sticky top-0 bg-white dark:bg-neutral-900">
            <tr className="text-xs tracking-wide text-neutral-500 uppercase dark:text-neutral-400">
              {HEADINGS.map((heading, i) => (
                <th
                  key={heading}
                  scope="col"
                  className={`py-2 font-normal whitespace-nowrap ${i === 0 ? "pr-3 text-left" : "px-2 text-right"}`}
                >
                  {heading}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.slice(0, shownRows).map((row) => {
              const draft = draftOf(row.sku);
              return (
                <tr key={row.sku} className="border-t border-neutral-100 dark:border-neutral-800">
                  <td className="w-full max-w-0 py-2 pr-3">
                    <div className="break-all">
                      <span className="font-medium">{row.sku}</span>
                      <ListingButton sku={row.sku} marketplace={marketplace} code={row.asin} />
                    </div>
                    <div
                      className="truncate text-xs text-neutral-500 dark:text-neutral-400"
                      title={row.productName || undefined}
                    >
                      {row.productName || `${row.unitsSold} units sold`}
                    </div>
                  </td>
                  <DraftCells
                    sku={row.sku}
                    draft={draft}
                    onChange={(field, value) => change(row.sku, field, value)}
                  />
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <div className="space-y-2 border-t border-neutral-200 px-6 py-4 dark:border-neutral-800">
        {error && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        {stillHeldBack.length > 0 && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {notANumberMessage(stillHeldBack)}
          </p>
        )}
        <p className="text-xs text-neutral-500 dark:text-neutral-400">
          Total CP = cost price + GST on it + packing + others. If you claim input tax credit on
          your purchases, leave GST at 0 — you get that back, so counting it here would understate
          your profit.
        </p>
        {missing > 0 && (
          <p className="text-xs text-amber-700 dark:text-amber-400">
            {missing} still missing a cost price — those count as ₹0 COGS, so profit will read
            higher than it is.
          </p>
        )}
        <div className="flex justify-end gap-2 pt-1">
          <SecondaryButton onClick={finish} disabled={saving || finished}>
            Skip for now
          </SecondaryButton>
          <PrimaryButton onClick={saveAll} disabled={saving || finished} className="min-w-48">
            {saving ? "Saving…" : "Save & view dashboard"}
          </PrimaryButton>
        </div>
      </div>
    </Modal>
  );
}

export default CostEntryDialog;
