import { Check, FileText, TriangleAlert, X } from "lucide-react";
import { fileBaseName, formatCount } from "../data/format.js";

function boxClasses(isDragOver, hasFiles) {
  if (isDragOver)
    return "border-solid border-neutral-500 bg-neutral-200/70 dark:border-neutral-400 dark:bg-neutral-800";
  if (hasFiles)
    return "border-solid border-neutral-200 bg-neutral-50 dark:border-neutral-800 dark:bg-neutral-900/60";
  return "border-dashed border-neutral-300 dark:border-neutral-700";
}

function SlotIcon({ files, step }) {
  if (files.length > 0 && files.every((file) => file.countError)) {
    return (
      <TriangleAlert size={18} className="text-red-600 dark:text-red-400" aria-hidden="true" />
    );
  }
  if (files.length > 0)
    return <Check size={18} className="text-green-600 dark:text-green-400" aria-hidden="true" />;
  if (step != null) {
    return (
      <span className="inline-flex h-5 w-5 items-center justify-center rounded-full bg-neutral-200 text-[11px] font-medium text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300">
        {step}
      </span>
    );
  }
  return <FileText size={18} className="text-neutral-400" aria-hidden="true" />;
}

function FileLine({ file, onRemove }) {
  const name = fileBaseName(file.path);
  let status = null;
  if (file.countError) {
    status = (
      <p className="mt-1 rounded border border-red-200 bg-red-50 px-2 py-1 text-xs text-red-700 dark:border-red-900 dark:bg-red-950/40 dark:text-red-300">
        {file.countError}
      </p>
    );
  } else if (file.countLoading) {
    status = <p className="text-xs text-neutral-500 dark:text-neutral-400">Reading…</p>;
  } else if (file.rowCount != null) {
    status = (
      <p className="text-xs text-neutral-500 dark:text-neutral-400">{`${formatCount(file.rowCount)} rows detected`}</p>
    );
  }
  return (
    <li className="flex items-start gap-2">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm text-neutral-900 dark:text-neutral-100">{name}</p>
        {status}
      </div>
      {onRemove && (
        <button
          type="button"
          title={`Remove ${name}`}
          aria-label={`Remove ${name}`}
          onClick={() => onRemove(file.path)}
          className="rounded p-0.5 text-neutral-500 hover:bg-neutral-200 hover:text-neutral-700 dark:hover:bg-neutral-800 dark:hover:text-neutral-200"
        >
          <X size={14} aria-hidden="true" />
        </button>
      )}
    </li>
  );
}

export function FileDropZone({
  label,
  hint,
  step,
  files,
  isDragOver,
  onBrowse,
  onRemove,
  multiple,
  optional,
  omittedWarning,
  source,
  warning,
}) {
  const hasFiles = files.length > 0;
  const allRefused = hasFiles && files.every((file) => file.countError);
  let browseLabel = "Browse";
  if (hasFiles) browseLabel = multiple ? "Add another file" : "Choose a different file";
  return (
    <div className={`rounded-lg border-2 p-4 ${boxClasses(isDragOver, hasFiles)}`}>
      <div className="flex items-start gap-3">
        <div className="mt-0.5 shrink-0">
          <SlotIcon files={files} step={step} />
        </div>
        <div className="min-w-0 flex-1">
          <p className="text-sm font-medium text-neutral-900 dark:text-neutral-100">
            {label}
            {optional && (
              <span className="ml-1.5 font-normal text-neutral-500 dark:text-neutral-400">
                optional
              </span>
            )}
          </p>
          <p className="text-xs text-neutral-500 dark:text-neutral-400">{hint}</p>
          {hasFiles ? (
            <ul className="mt-2 space-y-2">
              {files.map((file) => (
                <FileLine key={file.path} file={file} onRemove={onRemove} />
              ))}
            </ul>
          ) : (
            <>
              <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-300">
                {multiple
                  ? "Click to browse, or drag files here"
                  : "Click to browse, or drag a file here"}
              </p>
              {omittedWarning && (
                <p className="mt-1 text-xs text-amber-700 dark:text-amber-400">{omittedWarning}</p>
              )}
            </>
          )}
          <button
            type="button"
            onClick={onBrowse}
            className="mt-2 text-sm text-neutral-700 underline underline-offset-2 hover:text-neutral-900 dark:text-neutral-300 dark:hover:text-neutral-100"
          >
            {browseLabel}
          </button>
          {hasFiles && warning}
          {(!hasFiles || allRefused) && source}
        </div>
      </div>
    </div>
  );
}
