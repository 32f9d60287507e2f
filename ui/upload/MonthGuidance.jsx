import { useEffect, useRef, useState } from "react";
import { Check, Copy, ExternalLink, Info, TriangleAlert } from "lucide-react";
import { openLink } from "../data/links.js";
import { LONG_MONTHS } from "./monthWindows.js";

const COPIED_MS = 1500;

export function MonthPicker({ months, selected, onChange }) {
  return (
    <div className="mt-6">
      <label
        htmlFor="report-month"
        className="block text-sm font-medium text-neutral-800 dark:text-neutral-200"
      >
        Which month?
      </label>
      <select
        id="report-month"
        value={selected.key}
        onChange={(event) => onChange(event.target.value)}
        className="mt-1.5 rounded-md border border-neutral-300 bg-white px-2.5 py-1.5 text-sm dark:border-neutral-700 dark:bg-neutral-900"
      >
        {months.map((month) => (
          <option key={month.key} value={month.key}>
            {month.settled ? month.label : `${month.label} (still settling)`}
          </option>
        ))}
      </select>
      {!selected.settled && (
        <p className="mt-2 text-sm text-amber-700 dark:text-amber-400">
          {`${selected.monthName}'s money is still arriving until ${selected.settlesOn}, so profit will read low today. Run it again after ${selected.settlesOn}.`}
        </p>
      )}
    </div>
  );
}

export function CopyChip({ label, value }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef(null);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(value);
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <span className="inline-flex items-center gap-1.5 text-xs">
      <span className="text-neutral-500 dark:text-neutral-400">{label}</span>
      <span className="rounded border border-neutral-300 px-1.5 py-0.5 font-mono text-neutral-900 dark:border-neutral-700 dark:text-neutral-100">
        {value}
      </span>
      <button
        type="button"
        title={`Copy ${value}`}
        onClick={copy}
        className="inline-flex items-center gap-1 rounded px-1 py-0.5 text-neutral-600 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
      >
        {copied ? <Check size={12} aria-hidden="true" /> : <Copy size={12} aria-hidden="true" />}
        {copied ? "Copied" : "Copy"}
      </button>
    </span>
  );
}

function SourceLinkButton({ source }) {
  return (
    <button
      type="button"
      onClick={() => openLink(source.url)}
      className="inline-flex items-center gap-1.5 rounded-md bg-neutral-900 px-2.5 py-1 text-xs font-medium text-white hover:opacity-90 dark:bg-neutral-100 dark:text-neutral-900"
    >
      <ExternalLink size={12} aria-hidden="true" />
      {source.linkLabel}
    </button>
  );
}

function DateChips({ range }) {
  return (
    <div className="mt-2 flex flex-wrap items-center gap-x-4 gap-y-1.5">
      <CopyChip label="From" value={range.from} />
      <CopyChip label="To" value={range.to} />
    </div>
  );
}

export function ReportSourcePanel({ source, month }) {
  const range = month[source.range];
  return (
    <div className="mt-3 border-t border-neutral-200 pt-3 dark:border-neutral-800">
      <SourceLinkButton source={source} />
      <p className="mt-2 text-xs text-neutral-500 dark:text-neutral-400">
        {source.settings.join(" · ")}
      </p>
      <div className="mt-2 flex flex-wrap items-center gap-x-4 gap-y-1.5">
        <CopyChip label="From" value={range.from} />
        <CopyChip label="To" value={range.to} />
        <span className="text-xs text-neutral-500 dark:text-neutral-400">month/day/year</span>
      </div>
      {source.range === "transactions" && <SettleDateExplainer month={month} />}
    </div>
  );
}

function nextMonthName(month) {
  const index = LONG_MONTHS.indexOf(month.monthName);
  return LONG_MONTHS[(index + 1) % 12];
}

export function SettleDateExplainer({ month }) {
  const [open, setOpen] = useState(false);
  const name = month.monthName;
  const next = nextMonthName(month);
  return (
    <div className="mt-3 text-xs text-blue-700 dark:text-blue-400">
      <p className="flex items-start gap-1.5">
        <Info size={14} className="mt-px shrink-0" aria-hidden="true" />
        <span>
          {`The To date runs past ${name} on purpose — that is when ${name}'s last orders get paid.`}{" "}
          <button type="button" onClick={() => setOpen((o) => !o)} className="underline">
            {open ? "Hide" : "Why?"}
          </button>
        </span>
      </p>
      {open && (
        <ul className="mt-2 list-disc space-y-1.5 rounded-md bg-blue-50 py-2.5 pr-3 pl-7 dark:bg-blue-950/40">
          <li>
            Amazon records the money for an order <strong>days after</strong> it is placed — usually
            once it has been delivered, which can take one to three weeks.
          </li>
          <li>
            {`So an order from the end of ${name} is paid in ${next}. Running this report to `}
            <strong>{month.settlesOn}</strong>
            {` catches the money for every ${name} order.`}
            {!month.settled &&
              ` That day hasn't come yet, so for now the dates run to today — export it again after ${month.settlesOn} for the final figure.`}
          </li>
          <li>
            {`Only ${name}'s orders are counted. The ${next} orders in the same file are left out, so nothing is counted twice.`}
          </li>
          <li>
            {`If you stop at the end of ${name}, its last orders look unpaid and your profit shows `}
            <strong>lower than it really is</strong>.
          </li>
          <li>
            The file is named like{" "}
            <span className="font-mono text-[11px]">{month.transactionFile}</span>. Not the
            Transaction View tab's download — that one leaves out the columns this app needs.
          </li>
        </ul>
      )}
    </div>
  );
}

export function DateWarningBox({ warning, source }) {
  return (
    <div className="mt-3 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200">
      <p className="flex items-center gap-1.5 font-medium">
        <TriangleAlert size={14} className="shrink-0" aria-hidden="true" />
        {warning.title}
      </p>
      <p className="mt-1">{warning.detail}</p>
      <DateChips range={warning.fix} />
      {source && (
        <div className="mt-2">
          <SourceLinkButton source={source} />
        </div>
      )}
      <p className="mt-2 text-xs">
        Then use “Choose a different file” above. You can also calculate with this file anyway.
      </p>
    </div>
  );
}
