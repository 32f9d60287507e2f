import { memo } from "react";
import Disclosure from "../shell/Disclosure.jsx";
import HeaderCell from "../shell/HeaderCell.jsx";
import { BODY_ROW_CLASSES, HEADER_ROW_CLASSES } from "../shell/tableRows.js";
import { useWindowedRows } from "../shell/useWindowedRows.js";
import { WINDOW_BOX_CLASSES, WindowedRows } from "../shell/WindowedRows.jsx";
import { formatRupees, formatRupeesPaise } from "../data/format.js";
import { multiSkuIntro, unitsText } from "./dashboardText.js";

export function FullBreakdown({ label, children }) {
  return (
    <Disclosure
      buttonClassName="inline-flex items-center gap-1.5 text-sm font-medium text-neutral-700 hover:text-neutral-900 dark:text-neutral-300 dark:hover:text-neutral-100"
      chevronClassName={(open) => `transition-transform ${open ? "rotate-180" : ""}`}
      label={(open) => `${open ? "Hide" : "Show"} ${label}`}
    >
      {children}
    </Disclosure>
  );
}

export function BreakdownGroup({ title, note, children }) {
  return (
    <div className="rounded-lg border border-neutral-200 p-4 dark:border-neutral-800">
      <h3 className="text-sm font-medium text-neutral-900 dark:text-neutral-100">{title}</h3>
      {note && <p className="mt-0.5 text-xs text-neutral-500 dark:text-neutral-400">{note}</p>}
      <dl className="mt-2 text-sm">{children}</dl>
    </div>
  );
}

// A number is money in rupees and paise, and so is a missing amount (null in a stored report),
// which shows as zero like every other missing amount; a text is shown as it is.
export function BreakdownRow({ label, value, bold, muted, tone }) {
  let colour = "text-neutral-800 dark:text-neutral-200";
  if (muted) colour = "text-neutral-500 dark:text-neutral-400";
  if (tone === "warn") colour = "text-amber-700 dark:text-amber-400";
  return (
    <div
      className={`flex justify-between gap-4 py-1 ${colour} ${
        bold ? "mt-1 border-t border-neutral-200 pt-2 font-semibold dark:border-neutral-800" : ""
      }`}
    >
      <dt>{label}</dt>
      <dd className="text-right whitespace-nowrap tabular-nums">
        {typeof value === "string" ? value : formatRupeesPaise(value)}
      </dd>
    </div>
  );
}

// An order's row as drawn before it is measured: its id and status, and a line a SKU.
const estimateOrderRow = (order) => 26 + 40 * Math.max(order.lines.length, 1);
const orderIdOf = (order) => order.orderId;

const MultiSkuOrderRow = memo(function MultiSkuOrderRow({ order, index, measureRow }) {
  return (
    <tr
      ref={measureRow}
      data-index={index}
      aria-rowindex={index + 2}
      className={`${BODY_ROW_CLASSES} align-top`}
    >
      <td className="px-3 py-2">
        <p className="font-mono text-xs">{order.orderId}</p>
        <p className="text-xs text-neutral-500 dark:text-neutral-400">{order.status}</p>
      </td>
      <td className="px-3 py-2">
        <ul className="space-y-1.5">
          {order.lines.map((line, lineIndex) => (
            <li key={`${line.sku}-${lineIndex}`}>
              <p>
                <span className="font-medium">{line.sku}</span>{" "}
                <span className="text-neutral-600 dark:text-neutral-300">
                  {unitsText(line.units)}
                </span>
                {line.asin && (
                  <span className="ml-1.5 font-mono text-xs text-neutral-500 dark:text-neutral-400">
                    {line.asin}
                  </span>
                )}
              </p>
              {line.productName && (
                <p className="max-w-xs truncate text-xs text-neutral-500 dark:text-neutral-400">
                  {line.productName}
                </p>
              )}
            </li>
          ))}
        </ul>
      </td>
      <td
        className={`px-3 py-2 text-right whitespace-nowrap tabular-nums ${
          order.settlement < 0 ? "text-red-600 dark:text-red-400" : ""
        }`}
      >
        {formatRupees(order.settlement)}
      </td>
    </tr>
  );
});

// Every order of the list, drawn a window at a time in a box of its own.
function MultiSkuRows({ orders }) {
  const { scrollRef, headRef, spans, measureRow, focusProps } = useWindowedRows({
    items: orders,
    keyOf: orderIdOf,
    estimateSize: estimateOrderRow,
  });
  // Its rows hold nothing to focus, so the box takes the focus itself and the keyboard scrolls it.
  return (
    <div
      ref={scrollRef}
      className={`mt-3 ${WINDOW_BOX_CLASSES}`}
      tabIndex={0}
      role="region"
      aria-label="Multi-SKU orders"
    >
      <table className="w-full text-sm" aria-rowcount={orders.length + 1}>
        <thead ref={headRef} className="sticky top-0 z-10 bg-white dark:bg-neutral-950">
          <tr aria-rowindex={1} className={HEADER_ROW_CLASSES}>
            <HeaderCell>Order ID</HeaderCell>
            <HeaderCell>SKUs</HeaderCell>
            <HeaderCell align="right">Settlement</HeaderCell>
          </tr>
        </thead>
        <tbody {...focusProps}>
          <WindowedRows
            spans={spans}
            colSpan={3}
            row={(index, key) => (
              <MultiSkuOrderRow
                key={key}
                order={orders[index]}
                index={index}
                measureRow={measureRow}
              />
            )}
          />
        </tbody>
      </table>
    </div>
  );
}

export function MultiSkuOrdersTable({ orders }) {
  if (!orders || orders.length === 0) return null;
  return (
    <div>
      <p className="text-sm text-neutral-800 dark:text-neutral-200">
        {multiSkuIntro(orders.length)}
      </p>
      <p className="text-sm text-neutral-500 dark:text-neutral-400">
        A single settlement covers the whole order, so their profit cannot be split cleanly between
        the SKUs.
      </p>
      <MultiSkuRows orders={orders} />
    </div>
  );
}
