import InfoTip from "../shell/InfoTip.jsx";
import { formatCount } from "./dashboardText.js";

export function OrderTile({ label, info, value, share, strong, tone }) {
  const valueTone =
    tone === "bad" ? "text-red-600 dark:text-red-400" : "text-neutral-900 dark:text-neutral-100";
  return (
    <div className="min-w-32 rounded-lg border border-neutral-200 px-4 py-3 dark:border-neutral-800">
      <p className="flex items-center gap-1 text-xs text-neutral-500 dark:text-neutral-400">
        <span>{label}</span>
        {info && <InfoTip text={info} label={`About ${label.toLowerCase()}`} />}
      </p>
      <p className="mt-1 tabular-nums">
        <span className={`${strong ? "text-2xl" : "text-lg"} font-semibold ${valueTone}`}>
          {formatCount(value)}
        </span>
        {share && (
          <span className="ml-1.5 text-xs text-neutral-500 dark:text-neutral-400">{share}</span>
        )}
      </p>
    </div>
  );
}

export function MoneyTile({ label, value, sub, accent }) {
  return (
    <div className="rounded-lg border border-neutral-200 px-4 py-3 dark:border-neutral-800">
      <p className="text-xs text-neutral-500 dark:text-neutral-400">{label}</p>
      <p
        className={`mt-1 text-lg font-semibold whitespace-nowrap tabular-nums ${
          accent ? "text-amber-700 dark:text-amber-400" : "text-neutral-900 dark:text-neutral-100"
        }`}
      >
        {value}
      </p>
      <p className="text-xs text-neutral-500 dark:text-neutral-400">{sub}</p>
    </div>
  );
}
