import { useState } from "react";
import { TriangleAlert } from "lucide-react";
import { formatRupees } from "../data/format.js";
import { chargeRowsText, newColumnsToggle, unreadableCellsText } from "./dashboardText.js";

export function FormatCheckNotice({ check }) {
  const [showColumns, setShowColumns] = useState(false);
  if (!check || check.clean) return null;
  const missing = check.missingColumns ?? [];
  const unknown = check.unknownColumns ?? [];
  const charges = check.unrecognisedCharges ?? [];
  const unreadable = check.unreadableValues ?? [];
  const bad = missing.length > 0 || unreadable.length > 0;
  // A format this version does not know asks for an update; cells a spreadsheet rewrote do not.
  const formatChanged = missing.length > 0 || unknown.length > 0 || charges.length > 0;
  const box = bad
    ? "border-red-300 bg-red-50 text-red-900 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200"
    : "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200";
  return (
    <div
      role="alert"
      data-kind={bad ? "bad" : "warn"}
      className={`mt-6 rounded-lg border p-4 text-sm ${box}`}
    >
      <p className="flex items-center gap-2 font-medium">
        <TriangleAlert
          size={16}
          className={`shrink-0 ${bad ? "text-red-600 dark:text-red-400" : "text-amber-600 dark:text-amber-400"}`}
          aria-hidden="true"
        />
        {missing.length > 0
          ? "Your reports have changed shape, and some figures below are wrong"
          : unreadable.length > 0
            ? "Some values in your reports could not be read, and some figures below are wrong"
            : "Some charges in this report are ones this version doesn't recognise"}
      </p>
      {missing.length > 0 && (
        <div className="mt-2">
          <p>
            A column this app reads is no longer in your file. Everything it fed now reads as zero:
          </p>
          <ul className="mt-1 space-y-0.5">
            {missing.map((issue) => (
              <li key={`${issue.report}/${issue.column}`}>
                <span className="font-medium">{issue.consequence}</span>
                <span className="text-neutral-600 dark:text-neutral-400">
                  {` — the ${issue.report} no longer has a `}
                  <span className="font-mono">{issue.column}</span>
                  {" column."}
                </span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {charges.length > 0 && (
        <div className="mt-2">
          <p>
            {`${formatRupees(check.unrecognisedTotal)} of charges came under names this version has not seen. The money is counted in your totals — but if one of these is advertising or a handling fee, it has been grouped as a general fee instead of getting its own line:`}
          </p>
          <ul className="mt-1 space-y-0.5">
            {charges.map((charge) => (
              <li
                key={`${charge.rowType}/${charge.description}`}
                className="flex flex-wrap gap-x-2"
              >
                <span className="font-medium whitespace-nowrap tabular-nums">
                  {formatRupees(charge.amount)}
                </span>
                <span>{charge.description}</span>
                <span className="text-neutral-600 dark:text-neutral-400">
                  {chargeRowsText(charge)}
                </span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {unreadable.length > 0 && (
        <div className="mt-2" data-unreadable>
          <p>
            Some cells are not written the way Amazon writes them, so what they fed counts them as
            nothing:
          </p>
          <ul className="mt-1 space-y-0.5">
            {unreadable.map((value) => {
              const text = unreadableCellsText(value);
              return (
                <li key={`${value.report}/${value.column}`}>
                  <span className="font-medium">{value.consequence}</span>
                  <span className="opacity-70">
                    {` — ${text.before}`}
                    <span className="font-mono">{text.column}</span>
                    {text.after}
                  </span>
                </li>
              );
            })}
          </ul>
          <p className="mt-2">
            Download the report again from Seller Central and use it as it is, without saving it in
            a spreadsheet program: a spreadsheet rewrites amounts, dates and long numbers in its own
            way.
          </p>
        </div>
      )}
      {formatChanged && (
        <p className="mt-2">
          Check for an app update — a report format change is exactly what an update fixes. If you
          are already on the latest version, this is new and worth reporting.
        </p>
      )}
      {unknown.length > 0 && (
        <div className="mt-2">
          <button
            type="button"
            onClick={() => setShowColumns((o) => !o)}
            className="underline underline-offset-2"
          >
            {newColumnsToggle(unknown.length, showColumns)}
          </button>
          {showColumns && (
            <ul className="mt-1 space-y-0.5">
              {unknown.map((column) => (
                <li key={`${column.report}/${column.column}`}>
                  <span className="font-mono">{column.column}</span>
                  {` — in the ${column.report}`}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
