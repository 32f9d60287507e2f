import { useId } from "react";
import { ExternalLink } from "lucide-react";
import { formatRupees } from "../data/format.js";
import { listingUrl, openListing } from "../data/links.js";
import { DRAFT_FIELDS, draftLandedCost, isNotANumber } from "./costDrafts.js";

const PLACEHOLDERS = { cost: "0.00", gst: "0", packing: "0.00", other: "0.00" };

const FIELD_NAMES = { cost: "Cost price", gst: "GST %", packing: "Packing", other: "Others" };

// In em, so that they follow the table's type: a rupee field holds "1,20,000.50" whole, GST a
// rate such as "12.5". Under the narrow GST field, "Not a number" wraps rather than widen it.
const FIELD_WIDTHS = { cost: "w-[7em]", gst: "w-[4.5em]", packing: "w-[7em]", other: "w-[7em]" };

export function ListingButton({ sku, marketplace, code }) {
  const url = listingUrl(marketplace, code);
  if (url === null) return null;
  return (
    <button
      type="button"
      title="Open this listing in your browser"
      aria-label={`Open the listing of ${sku} in your browser`}
      onClick={() => openListing(url)}
      className="ml-1 rounded p-0.5 align-middle text-neutral-500 hover:bg-neutral-100 hover:text-neutral-700 dark:hover:bg-neutral-800 dark:hover:text-neutral-200"
    >
      <ExternalLink size={12} aria-hidden="true" />
    </button>
  );
}

// A field that does not read as a number says so, and its SKU is neither saved nor costed.
function CostInput({ sku, field, value, onChange, onBlur }) {
  const noteId = useId();
  const notANumber = isNotANumber(value);
  return (
    <>
      <input
        type="text"
        inputMode="decimal"
        aria-label={`${FIELD_NAMES[field]} of ${sku}`}
        aria-invalid={notANumber || undefined}
        aria-describedby={notANumber ? noteId : undefined}
        value={value}
        placeholder={PLACEHOLDERS[field]}
        onChange={(e) => onChange(field, e.target.value)}
        onBlur={onBlur}
        className={`${FIELD_WIDTHS[field]} rounded border bg-white px-1 py-1 text-right tabular-nums outline-none dark:bg-neutral-950 ${
          notANumber
            ? "border-red-500 dark:border-red-500"
            : "border-neutral-300 focus:border-[var(--bar)] dark:border-neutral-700"
        }`}
      />
      {notANumber && (
        <span id={noteId} className="block text-xs text-red-600 dark:text-red-400">
          Not a number
        </span>
      )}
    </>
  );
}

const MUTED_DASH = <span className="text-neutral-500 dark:text-neutral-400">—</span>;

function TotalCp({ draft }) {
  const landed = draftLandedCost(draft);
  return landed === null ? (
    MUTED_DASH
  ) : (
    <span className="tabular-nums">{formatRupees(landed)}</span>
  );
}

// A SKU's four cost fields and their total, as cells of its table row. `onChange(field, value)`;
// `padding` matches the columns' header cells.
export function DraftCells({ sku, draft, onChange, onBlur, padding = "px-2" }) {
  return (
    <>
      {DRAFT_FIELDS.map((field) => (
        <td key={field} className={`${padding} py-2 text-right`}>
          <CostInput
            sku={sku}
            field={field}
            value={draft[field]}
            onChange={onChange}
            onBlur={onBlur}
          />
        </td>
      ))}
      <td className={`${padding} py-2 text-right whitespace-nowrap`}>
        <TotalCp draft={draft} />
      </td>
    </>
  );
}

export function ProfitFigure({ profit }) {
  if (profit === null) return MUTED_DASH;
  return (
    <span
      className={`tabular-nums ${profit < 0 ? "text-red-600 dark:text-red-400" : "text-green-700 dark:text-green-400"}`}
    >
      {formatRupees(profit)}
    </span>
  );
}
