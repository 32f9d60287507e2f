import { ArrowRight, Clock } from "lucide-react";
import { MARKETPLACES } from "./marketplaces.js";

export function MarketplacePicker({ onSelect }) {
  return (
    <div className="mt-6 space-y-2">
      {MARKETPLACES.map((entry) => (
        <button
          key={entry.id}
          type="button"
          onClick={() => onSelect(entry.id)}
          className={`flex w-full items-center gap-3 rounded-lg border px-4 py-3 text-left hover:bg-neutral-50 dark:hover:bg-neutral-900 ${
            entry.available
              ? "border-solid border-neutral-300 dark:border-neutral-700"
              : "border-dashed border-neutral-300 dark:border-neutral-700"
          }`}
        >
          <span className="min-w-0 flex-1">
            <span className="flex items-center gap-2">
              <span className="font-medium text-neutral-900 dark:text-neutral-100">
                {entry.label}
              </span>
              {!entry.available && (
                <span className="inline-flex items-center gap-1 text-[10px] font-medium tracking-wide text-neutral-500 uppercase dark:text-neutral-400">
                  <Clock size={10} aria-hidden="true" />
                  Coming soon
                </span>
              )}
            </span>
            <span className="block truncate text-sm text-neutral-500 dark:text-neutral-400">
              {entry.blurb}
            </span>
          </span>
          <ArrowRight size={16} className="shrink-0 text-neutral-400" aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}
