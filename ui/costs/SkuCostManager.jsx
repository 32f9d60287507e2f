import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Search, Tags } from "lucide-react";
import { saveSkuCost } from "../data/database.js";
import { formatCount, formatRupees } from "../data/format.js";
import { marketplaceLabel } from "../upload/marketplaces.js";
import PageHeader from "../shell/PageHeader.jsx";
import HeaderCell from "../shell/HeaderCell.jsx";
import { BODY_ROW_CLASSES, HEADER_ROW_CLASSES } from "../shell/tableRows.js";
import { createKeyedStore } from "../shell/keyedStore.js";
import { useKeyedValue } from "../shell/useKeyedValue.js";
import { useWindowedRows } from "../shell/useWindowedRows.js";
import { WINDOW_BOX_CLASSES, WindowedRows } from "../shell/WindowedRows.jsx";
import { DraftCells, ListingButton, ProfitFigure } from "./CostCells.jsx";
import {
  costSaveFailure,
  costToDraft,
  costsBySku,
  draftToCost,
  managerRows,
  matchingRows,
  missingCostCount,
  needsSave,
  nothingToWrite,
  skuProfit,
} from "./costDrafts.js";

const SAVE_DELAY_MS = 500;

const withoutFailure = (list, sku) => list.filter((f) => f.sku !== sku);

// Below the widest windows the table's type is a size smaller, its columns are padded tightly
// and it reaches into the page's margins (its codes still line up with the search field), so
// that whole SKU codes and whole rupee inputs fit side by side at the smallest window.
const TABLE_TYPE = "text-[13px] xl:text-sm";
const TABLE_BLEED = "-mx-2 xl:mx-0";
const FIGURE_PADDING = "px-1 xl:px-2";
const SKU_PADDING = "pr-1 pl-2 xl:px-3";

// A row with its product line, as drawn before it is measured.
const ROW_HEIGHT = 49;
const estimateRow = () => ROW_HEIGHT;
const skuOf = (row) => row.sku;

// On wide windows the columns of figures that differ from row to row are at least as wide as a
// large figure ("12,345", "−₹1,23,456"), so that they hold still while rows scroll through.
const UNITS_WIDTH = "xl:min-w-[7ch]";
const RUPEES_WIDTH = "xl:min-w-[12ch]";

function FigureHeader({ children, width }) {
  return (
    <HeaderCell align="right" padding={FIGURE_PADDING} className={width}>
      {children}
    </HeaderCell>
  );
}

const MARKS = {
  saving: (
    <span className="ml-1.5 text-xs whitespace-nowrap text-neutral-500 dark:text-neutral-400">
      saving…
    </span>
  ),
  failed: (
    <span className="ml-1.5 text-xs whitespace-nowrap text-red-600 dark:text-red-400">
      not saved
    </span>
  ),
};

// One SKU's row. Its draft and its mark come from the stores above the rows, so a row scrolled
// out of view and back shows what was typed and whether its save still runs, and typing into it
// draws it alone.
const ManagerRow = memo(function ManagerRow({
  row,
  index,
  savedRow,
  withReport,
  marketplace,
  drafts,
  marks,
  actions,
  measureRow,
}) {
  const typed = useKeyedValue(drafts, row.sku);
  const mark = useKeyedValue(marks, row.sku);
  const draft = typed ?? costToDraft(savedRow);
  const change = useCallback(
    (field, value) => actions.change(row.sku, field, value),
    [actions, row],
  );
  const leave = useCallback(() => actions.leave(row.sku), [actions, row]);
  return (
    <tr ref={measureRow} data-index={index} aria-rowindex={index + 2} className={BODY_ROW_CLASSES}>
      <td className={`w-full max-w-0 py-2 ${SKU_PADDING}`}>
        <div className="break-all">
          <span className="font-medium">{row.sku}</span>
          <ListingButton sku={row.sku} marketplace={marketplace} code={row.asin} />
          {MARKS[mark]}
        </div>
        {row.productName && (
          <div
            className="truncate text-xs text-neutral-500 dark:text-neutral-400"
            title={row.productName}
          >
            {row.productName}
          </div>
        )}
      </td>
      {withReport && (
        <td className={`${FIGURE_PADDING} py-2 text-right tabular-nums`}>
          {formatCount(row.unitsSold)}
        </td>
      )}
      {withReport && (
        <td className={`${FIGURE_PADDING} py-2 text-right whitespace-nowrap tabular-nums`}>
          {formatRupees(row.netProductSales)}
        </td>
      )}
      <DraftCells
        sku={row.sku}
        draft={draft}
        onChange={change}
        onBlur={leave}
        padding={FIGURE_PADDING}
      />
      {withReport && (
        <td className={`${FIGURE_PADDING} py-2 text-right whitespace-nowrap`}>
          <ProfitFigure profit={skuProfit(row, draft)} />
        </td>
      )}
    </tr>
  );
});

export function SkuCostManager({ workspaceId, report, marketplace, skuCosts, onChanged }) {
  const [search, setSearch] = useState("");
  // Drafts and marks by SKU live above the rows, so that they outlast a row scrolled out of view.
  // A SKU without a draft shows its saved cost.
  const [drafts] = useState(() => createKeyedStore());
  const [marks] = useState(() => createKeyedStore());
  // A failed save keeps its draft and says so, so a cost that never reached the database is
  // not mistaken for a saved one. Newest last: the box shows the latest failure that stands.
  const [failures, setFailures] = useState([]);
  const failuresRef = useRef([]);
  const savingRef = useRef(new Set());
  const timersRef = useRef(new Map());
  // The latest save started per SKU: an earlier save that ends later must not undo its outcome.
  const latestSaveRef = useRef(new Map());

  const saved = useMemo(() => costsBySku(skuCosts), [skuCosts]);
  const rows = useMemo(() => managerRows(report, skuCosts), [report, skuCosts]);
  const shown = useMemo(() => matchingRows(rows, search), [rows, search]);
  const missing = useMemo(() => missingCostCount(rows, skuCosts), [rows, skuCosts]);
  const withReport = Boolean(report);

  // What the row actions read of the latest drawing; they stay the same functions throughout, so
  // the rows are not drawn again when the manager is.
  const latest = useRef({ saved, workspaceId, onChanged });
  useLayoutEffect(() => {
    latest.current = { saved, workspaceId, onChanged };
  });

  useEffect(() => {
    const timers = timersRef.current;
    return () => {
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
    };
  }, []);

  const actions = useMemo(() => {
    const draftOf = (sku) => drafts.get(sku) ?? costToDraft(latest.current.saved.get(sku));

    const showMark = (sku) =>
      marks.set(
        sku,
        savingRef.current.has(sku)
          ? "saving"
          : failuresRef.current.some((f) => f.sku === sku)
            ? "failed"
            : undefined,
      );

    const setFailureList = (next) => {
      failuresRef.current = next;
      setFailures(next);
    };

    const clearFailure = (sku) => {
      if (!failuresRef.current.some((f) => f.sku === sku)) return;
      setFailureList(withoutFailure(failuresRef.current, sku));
      showMark(sku);
    };

    const cancelTimer = (sku) => {
      const timer = timersRef.current.get(sku);
      if (timer !== undefined) clearTimeout(timer);
      timersRef.current.delete(sku);
    };

    async function save(sku, draft, savedRow) {
      cancelTimer(sku);
      if (nothingToWrite(draft, savedRow)) clearFailure(sku);
      if (!needsSave(draft, savedRow)) return;
      const attempt = {};
      latestSaveRef.current.set(sku, attempt);
      const isLatest = () => latestSaveRef.current.get(sku) === attempt;
      savingRef.current.add(sku);
      showMark(sku);
      try {
        await saveSkuCost(latest.current.workspaceId, sku, draftToCost(draft));
        if (isLatest()) clearFailure(sku);
        await latest.current.onChanged();
      } catch (failure) {
        const text = costSaveFailure(failure);
        if (isLatest())
          setFailureList([...withoutFailure(failuresRef.current, sku), { sku, text }]);
      } finally {
        if (isLatest()) {
          savingRef.current.delete(sku);
          showMark(sku);
        }
      }
    }

    return {
      change(sku, field, value) {
        const draft = { ...draftOf(sku), [field]: value };
        drafts.set(sku, draft);
        cancelTimer(sku);
        const savedRow = latest.current.saved.get(sku);
        // Typed back to what is saved, the earlier failure no longer stands.
        if (nothingToWrite(draft, savedRow)) clearFailure(sku);
        timersRef.current.set(
          sku,
          setTimeout(() => save(sku, draft, savedRow), SAVE_DELAY_MS),
        );
      },
      leave(sku) {
        save(sku, draftOf(sku), latest.current.saved.get(sku));
      },
    };
  }, [drafts, marks]);

  const { scrollRef, headRef, spans, measureRow, focusProps } = useWindowedRows({
    items: shown,
    keyOf: skuOf,
    estimateSize: estimateRow,
  });

  const columns = withReport ? 9 : 6;

  return (
    <div className="mx-auto max-w-6xl px-6 py-8">
      <PageHeader
        icon={Tags}
        title="SKU cost manager"
        subtitle={
          withReport
            ? "Cost prices save as you type and feed straight into net profit."
            : "Upload a report to see units and profit per SKU. You can enter cost prices ahead of time."
        }
        meta={
          marketplace ? (
            <span className="rounded-full border border-neutral-300 px-2.5 py-0.5 text-xs text-neutral-600 dark:border-neutral-700 dark:text-neutral-300">
              {marketplaceLabel(marketplace)}
            </span>
          ) : null
        }
      />
      <div className="mt-6 flex flex-wrap items-center gap-4">
        <label className="relative block w-72">
          <Search
            size={14}
            className="pointer-events-none absolute top-1/2 left-2.5 -translate-y-1/2 text-neutral-400"
            aria-hidden="true"
          />
          <input
            type="search"
            aria-label="Search SKU or product name"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Search SKU or product name…"
            className="w-full rounded-md border border-neutral-300 bg-white py-1.5 pr-3 pl-8 text-sm outline-none focus:border-[var(--bar)] dark:border-neutral-700 dark:bg-neutral-950"
          />
        </label>
        {missing > 0 && (
          <span className="text-sm text-amber-700 dark:text-amber-400">
            {formatCount(missing)} of {formatCount(rows.length)} still need a cost price
          </span>
        )}
      </div>
      {failures.length > 0 && (
        <p
          role="alert"
          className="mt-4 rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-900 dark:bg-red-950 dark:text-red-300"
        >
          {failures[failures.length - 1].text}
        </p>
      )}
      <div ref={scrollRef} className={`mt-4 ${WINDOW_BOX_CLASSES} ${TABLE_BLEED}`}>
        <table className={`w-full ${TABLE_TYPE}`} aria-rowcount={Math.max(shown.length, 1) + 1}>
          <thead ref={headRef} className="sticky top-0 z-10 bg-white dark:bg-neutral-950">
            <tr aria-rowindex={1} className={HEADER_ROW_CLASSES}>
              <HeaderCell padding={SKU_PADDING}>SKU</HeaderCell>
              {withReport && <FigureHeader width={UNITS_WIDTH}>Units</FigureHeader>}
              {withReport && <FigureHeader width={RUPEES_WIDTH}>Net sales</FigureHeader>}
              <FigureHeader>Cost price</FigureHeader>
              <FigureHeader>GST %</FigureHeader>
              <FigureHeader>Packing</FigureHeader>
              <FigureHeader>Others</FigureHeader>
              <FigureHeader width={RUPEES_WIDTH}>Total CP</FigureHeader>
              {withReport && <FigureHeader width={RUPEES_WIDTH}>Net profit</FigureHeader>}
            </tr>
          </thead>
          <tbody {...focusProps}>
            {shown.length === 0 && (
              <tr aria-rowindex={2} className={BODY_ROW_CLASSES}>
                <td
                  colSpan={columns}
                  className="px-3 py-8 text-center text-neutral-500 dark:text-neutral-400"
                >
                  {rows.length === 0 ? "No SKUs yet." : "No SKUs match your search."}
                </td>
              </tr>
            )}
            <WindowedRows
              spans={spans}
              colSpan={columns}
              row={(index, key) => (
                <ManagerRow
                  key={key}
                  row={shown[index]}
                  index={index}
                  savedRow={saved.get(shown[index].sku)}
                  withReport={withReport}
                  marketplace={marketplace}
                  drafts={drafts}
                  marks={marks}
                  actions={actions}
                  measureRow={measureRow}
                />
              )}
            />
          </tbody>
        </table>
      </div>
      <p className="mt-4 text-xs text-neutral-500 dark:text-neutral-400">
        Total CP = cost price + GST on it + packing + others, and that total is what COGS is charged
        at. If you claim input tax credit on your purchases, leave GST at 0 — you get that back, so
        counting it here would understate your profit.
      </p>
      {withReport && (
        <p className="mt-2 text-xs text-neutral-500 dark:text-neutral-400">
          Net profit uses the fees Amazon actually charged each SKU. Advertising is account-level
          and is not split across SKUs.
        </p>
      )}
    </div>
  );
}

export default SkuCostManager;
