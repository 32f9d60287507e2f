import { FileWarning } from "lucide-react";
import { formatDate } from "../data/format.js";
import { marketplaceLabel } from "../upload/marketplaces.js";
import { PrimaryButton } from "../shell/Buttons.jsx";

export const DAMAGED_MONTH_TEXT =
  "This saved month is damaged and cannot be shown. Calculate it again from its two reports.";

// In place of the dashboard for a saved month whose figures cannot be read: which month it is,
// and no figure of it. `month` is its saved row without the payload.
export function DamagedMonth({ month, onUpload }) {
  return (
    <div className="mx-auto flex min-h-[60vh] max-w-lg flex-col items-center justify-center gap-2 px-6 text-center">
      <FileWarning size={36} className="text-amber-600" aria-hidden="true" />
      <h1 className="mt-2 text-lg font-medium">{month.label}</h1>
      <p className="text-xs text-neutral-500 dark:text-neutral-400">
        {`${marketplaceLabel(month.marketplace)} · saved ${formatDate(month.saved_at)}`}
      </p>
      <p role="alert" className="text-sm text-neutral-700 dark:text-neutral-300">
        {DAMAGED_MONTH_TEXT}
      </p>
      <PrimaryButton onClick={onUpload} className="mt-3">
        Go to Upload reports
      </PrimaryButton>
    </div>
  );
}
