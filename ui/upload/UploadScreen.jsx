import { useEffect, useMemo, useRef, useState } from "react";
import { ArrowLeft, Clock, Upload } from "lucide-react";
import PageHeader from "../shell/PageHeader.jsx";
import { PrimaryButton } from "../shell/Buttons.jsx";
import { openDialog } from "../data/plugins.js";
import { errorText } from "../data/format.js";
import { marketplaceById } from "./marketplaces.js";
import { checkReportDates, defaultMonth, recentMonths } from "./monthWindows.js";
import {
  addedFiles,
  blockedText,
  calculateLabel,
  dateWarningSummary,
  dialogExtensions,
  monthFromOrders,
  pathsBySlot,
  updatedFiles,
  uploadReadiness,
} from "./uploadFiles.js";
import { MarketplacePicker } from "./MarketplacePicker.jsx";
import { SavedReportsList } from "./SavedReportsList.jsx";
import { FileDropZone } from "./FileDropZone.jsx";
import { WatchHowButton, WrittenSteps } from "./WrittenSteps.jsx";
import { DateWarningBox, MonthPicker, ReportSourcePanel } from "./MonthGuidance.jsx";
import { useFileDrop } from "./useFileDrop.js";
import "./progress.css";

function openFileDialog(slot) {
  return openDialog({
    multiple: slot.multiple,
    filters: [{ name: slot.label, extensions: dialogExtensions(slot) }],
  });
}

// The program holds its window while a report is parsed, so the parse waits until the frame that
// shows "Calculating…" has been drawn: that is when the next frame's callback runs. A hidden
// window draws no frames, so there it goes ahead at once.
function afterNextFrame() {
  return new Promise((resolve) => {
    if (document.hidden) {
      resolve();
      return;
    }
    const done = () => {
      document.removeEventListener("visibilitychange", done);
      resolve();
    };
    document.addEventListener("visibilitychange", done);
    requestAnimationFrame(() => requestAnimationFrame(done));
  });
}

function ChooseStep({
  onSelect,
  workspaceId,
  savedReports,
  onOpenSaved,
  onSavedReportsChanged,
  onOpenSample,
  sampleLoading = false,
}) {
  return (
    <div className="mx-auto max-w-xl px-6 py-10">
      <PageHeader
        icon={Upload}
        title="Which marketplace?"
        subtitle="Pick one, then upload its reports to calculate net profit."
      />
      <MarketplacePicker onSelect={onSelect} />
      <SavedReportsList
        workspaceId={workspaceId}
        savedReports={savedReports}
        onOpenSaved={onOpenSaved}
        onSavedReportsChanged={onSavedReportsChanged}
      />
      <div className="mt-8 border-t border-neutral-200 pt-5 dark:border-neutral-800">
        <p className="text-sm font-medium text-neutral-900 dark:text-neutral-100">
          Not sure what you will get?
        </p>
        <p className="mt-0.5 text-sm text-neutral-500 dark:text-neutral-400">
          Open a finished month for an invented seller — the whole dashboard, with nothing of yours
          in it and nothing saved.
        </p>
        <button
          type="button"
          onClick={onOpenSample}
          disabled={sampleLoading}
          className="mt-3 inline-flex items-center rounded-md border border-neutral-300 px-3 py-1.5 text-sm font-medium text-neutral-800 enabled:hover:bg-neutral-100 disabled:cursor-not-allowed disabled:opacity-60 dark:border-neutral-700 dark:text-neutral-200 dark:enabled:hover:bg-neutral-800"
        >
          {sampleLoading ? "Opening the demo report…" : "Open the demo report"}
        </button>
      </div>
    </div>
  );
}

function ComingSoon({ label }) {
  return (
    <div className="mt-8 rounded-lg border-2 border-dashed border-neutral-300 px-6 py-10 text-center dark:border-neutral-700">
      <Clock size={32} className="mx-auto text-neutral-400" aria-hidden="true" />
      <p className="mt-3 font-medium text-neutral-900 dark:text-neutral-100">{`${label} support is coming soon`}</p>
      <p className="mx-auto mt-1 max-w-md text-sm text-neutral-500 dark:text-neutral-400">
        Its report format hasn't been checked against a real export yet — share one and it'll be
        built against that rather than guessed.
      </p>
    </div>
  );
}

// `chooser` holds what the first step shows besides the marketplaces: the account's saved
// reports and the demo report.
export function UploadScreen({ marketplace, onMarketplaceChange, onParsed, ...chooser }) {
  const entry = marketplaceById(marketplace);
  const [step, setStep] = useState("choose");
  const [files, setFiles] = useState({});
  const [error, setError] = useState("");
  const [calculating, setCalculating] = useState(false);
  const [today] = useState(() => new Date());
  const months = useMemo(() => recentMonths(today), [today]);
  const [selectedKey, setSelectedKey] = useState(() => defaultMonth(months).key);
  const [monthNote, setMonthNote] = useState("");
  // Set from the click on, before the button has been drawn disabled.
  const calculatingRef = useRef(false);
  // The message sits below the boxes, out of sight of a seller who dropped onto the first one.
  const errorRef = useRef(null);

  useEffect(() => {
    if (error) errorRef.current?.scrollIntoView({ block: "nearest" });
  }, [error]);

  const selectedWindow = months.find((m) => m.key === selectedKey) ?? defaultMonth(months);
  const datedPreview = (slotId) =>
    entry.checksDates ? (files[slotId]?.[0]?.preview ?? null) : null;
  const ordersPreview = datedPreview("orders");
  const warnings = checkReportDates(
    ordersPreview,
    datedPreview("transactions"),
    selectedWindow,
    today,
  );
  const { missing, ready } = uploadReadiness(entry, files);

  // The month follows the orders report each time its month changes to a new value.
  const ordersMonth = ordersPreview?.month ?? null;
  const [seenOrdersMonth, setSeenOrdersMonth] = useState(null);
  if (ordersMonth !== seenOrdersMonth) {
    setSeenOrdersMonth(ordersMonth);
    const moved = monthFromOrders(ordersMonth, selectedKey, months, today);
    if (moved) {
      setSelectedKey(moved.key);
      setMonthNote(moved.note);
    }
  }

  const addPaths = (slot, paths) => {
    setFiles((current) => ({ ...current, [slot.id]: addedFiles(current[slot.id], slot, paths) }));
    const read = slot.preview ?? slot.count;
    if (!read) return;
    for (const path of paths) {
      const apply = (changes) =>
        setFiles((current) => ({
          ...current,
          [slot.id]: updatedFiles(current[slot.id], path, changes),
        }));
      read(path).then(
        (answer) =>
          apply(
            slot.preview
              ? { rowCount: answer.rows, preview: answer, countLoading: false }
              : { rowCount: answer, countLoading: false },
          ),
        (failure) => apply({ countLoading: false, countError: errorText(failure) }),
      );
    }
  };

  const { dragOver, boxRef } = useFileDrop(
    step === "upload" && entry.available ? entry.files : [],
    (slot, paths) => {
      setError("");
      addPaths(slot, paths);
    },
    setError,
  );

  const choose = (id) => {
    onMarketplaceChange(id);
    setFiles({});
    setError("");
    setStep("upload");
  };

  const browse = async (slot) => {
    const answer = await openFileDialog(slot);
    if (answer == null) return;
    const paths = Array.isArray(answer) ? answer : [answer];
    if (paths.length === 0) return;
    setError("");
    addPaths(slot, paths);
  };

  const remove = (slot, path) =>
    setFiles((current) => ({
      ...current,
      [slot.id]: (current[slot.id] ?? []).filter((f) => f.path !== path),
    }));

  const calculate = async () => {
    if (!ready || calculatingRef.current || !entry.parse) return;
    calculatingRef.current = true;
    setCalculating(true);
    setError("");
    try {
      const paths = pathsBySlot(entry, files);
      await afterNextFrame();
      const report = await entry.parse(paths);
      await onParsed(report);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      calculatingRef.current = false;
      setCalculating(false);
    }
  };

  if (step === "choose") {
    return <ChooseStep onSelect={choose} {...chooser} />;
  }

  const hasGuidance = entry.files.some((slot) => slot.source);
  return (
    <div className="mx-auto max-w-2xl px-6 py-10">
      <button
        type="button"
        onClick={() => {
          setStep("choose");
          setError("");
        }}
        className="mb-4 inline-flex items-center gap-1 text-sm text-neutral-600 hover:text-neutral-900 dark:text-neutral-400 dark:hover:text-neutral-100"
      >
        <ArrowLeft size={14} aria-hidden="true" />
        Change marketplace
      </button>
      <PageHeader
        icon={Upload}
        title={`Upload ${entry.label} reports`}
        subtitle={entry.subtitle}
        meta={entry.walkthrough && entry.available ? <WatchHowButton /> : null}
      />
      {!entry.available ? (
        <ComingSoon label={entry.label} />
      ) : (
        <>
          {hasGuidance && (
            <MonthPicker
              months={months}
              selected={selectedWindow}
              onChange={(key) => {
                setSelectedKey(key);
                setMonthNote("");
              }}
            />
          )}
          {monthNote && (
            <p className="mt-2 text-sm text-blue-700 dark:text-blue-400">{monthNote}</p>
          )}
          <div className="mt-6 space-y-4">
            {entry.files.map((slot, index) => (
              <div key={slot.id} data-slot={slot.id} ref={boxRef(slot.id)}>
                <FileDropZone
                  label={slot.label}
                  hint={slot.hint}
                  step={index + 1}
                  files={files[slot.id] ?? []}
                  isDragOver={dragOver === slot.id}
                  onBrowse={() => browse(slot)}
                  onRemove={(path) => remove(slot, path)}
                  multiple={slot.multiple}
                  optional={slot.optional}
                  omittedWarning={slot.omittedWarning}
                  source={
                    slot.source ? (
                      <ReportSourcePanel source={slot.source} month={selectedWindow} />
                    ) : null
                  }
                  warning={warnings
                    .filter((w) => w.slot === slot.id)
                    .map((w) => (
                      <DateWarningBox key={w.title} warning={w} source={slot.source} />
                    ))}
                />
              </div>
            ))}
          </div>
          {error && (
            <p ref={errorRef} className="mt-4 text-sm break-words text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
          {ready && warnings.length > 0 && (
            <p className="mt-4 text-sm text-amber-700 dark:text-amber-400">
              {dateWarningSummary(warnings.length)}
            </p>
          )}
          <div className="mt-4">
            <PrimaryButton
              onClick={calculate}
              disabled={!ready || calculating}
              className="w-full py-2.5"
            >
              {calculateLabel(calculating, warnings.length)}
            </PrimaryButton>
            {calculating && (
              <div
                className="mt-2 h-1 w-full overflow-hidden rounded-full bg-neutral-200 dark:bg-neutral-800"
                role="progressbar"
              >
                <div className="progress-indeterminate h-full w-1/3 rounded-full bg-[var(--bar)]" />
              </div>
            )}
            {!ready && !calculating && (
              <p className="mt-2 text-center text-sm text-neutral-500 dark:text-neutral-400">
                {blockedText(missing)}
              </p>
            )}
          </div>
          <p className="mt-6 text-center text-xs text-neutral-500 dark:text-neutral-400">
            Everything is read on this computer. No file or figure ever leaves it.
          </p>
          {entry.walkthrough && <WrittenSteps />}
        </>
      )}
    </div>
  );
}
