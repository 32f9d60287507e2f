import { useState } from "react";
import { ArrowLeft, FolderDown } from "lucide-react";
import { openDialog } from "../data/plugins.js";
import { writeSampleFilesTo } from "../data/commands.js";
import { errorText } from "../data/format.js";
import { Dashboard } from "./Dashboard.jsx";
import { DEMO_SKU_COSTS } from "./demoCosts.js";

const noop = () => {};

export function DemoReportView({ report, onExit }) {
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");

  const saveFiles = async () => {
    setSaving(true);
    try {
      const folder = await openDialog({ title: "Where should the two files go?", directory: true });
      if (typeof folder === "string") {
        const written = await writeSampleFilesTo(folder);
        setMessage(`Saved ${Array.isArray(written) ? written.length : 0} files to ${folder}`);
      }
    } catch (failure) {
      setMessage(`Could not save the files: ${errorText(failure)}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="min-h-screen bg-white text-neutral-900 dark:bg-neutral-950 dark:text-neutral-100">
      <div className="sticky top-0 z-40 border-b border-amber-300 bg-amber-100 px-6 py-2.5 text-amber-950 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100">
        <div className="mx-auto flex max-w-5xl flex-wrap items-center gap-x-4 gap-y-2">
          <p className="min-w-0 flex-1 text-sm">
            <span className="font-medium">
              Demo report — these are an invented seller's figures, not yours.
            </span>{" "}
            Nothing here is saved to this computer.
          </p>
          <button
            type="button"
            onClick={saveFiles}
            disabled={saving}
            className="inline-flex items-center gap-1.5 rounded-md border border-amber-400 px-2.5 py-1 text-xs font-medium enabled:hover:bg-amber-200 disabled:cursor-not-allowed disabled:opacity-60 dark:border-amber-700 dark:enabled:hover:bg-amber-900"
          >
            <FolderDown size={14} aria-hidden="true" />
            {saving ? "Saving…" : "Save the two files"}
          </button>
          <button
            type="button"
            onClick={onExit}
            className="inline-flex items-center gap-1.5 rounded-md bg-amber-900 px-2.5 py-1 text-xs font-medium text-white hover:opacity-90 dark:bg-amber-200 dark:text-amber-950"
          >
            <ArrowLeft size={14} aria-hidden="true" />
            Back to my reports
          </button>
        </div>
        {message && (
          <p className="mx-auto mt-1 max-w-5xl text-xs break-all text-amber-800 dark:text-amber-300">
            {message}
          </p>
        )}
      </div>
      <Dashboard
        report={report}
        marketplace="amazon"
        skuCosts={DEMO_SKU_COSTS}
        onEditSkuCosts={noop}
        onNewReport={onExit}
        readOnly
      />
    </div>
  );
}
