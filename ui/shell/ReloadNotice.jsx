import { useEffect, useState } from "react";
import { RotateCcw, X } from "lucide-react";
import { forgetReload, reloadedAfterStop } from "../data/reloadMarker.js";

// Says so when the program loaded the page again after it stopped: the restore has brought back
// what was saved, and the seller should not wonder whether anything was lost.
export default function ReloadNotice() {
  const [shown, setShown] = useState(reloadedAfterStop);
  // The shell mounts again on a switch of account; the notice is said once.
  useEffect(() => forgetReload(), []);
  if (!shown) return null;
  return (
    <div
      role="status"
      className="flex items-center gap-3 border-b border-neutral-200 bg-neutral-100 px-6 py-2.5 text-sm text-neutral-800 dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
    >
      <RotateCcw size={16} className="shrink-0" aria-hidden="true" />
      <p className="min-w-0 flex-1">
        <span className="font-medium">The page stopped unexpectedly and was reloaded.</span> Your
        saved data is safe.
      </p>
      <button
        type="button"
        title="Dismiss"
        aria-label="Dismiss"
        onClick={() => setShown(false)}
        className="shrink-0 rounded p-1 hover:bg-neutral-200 dark:hover:bg-neutral-800"
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
