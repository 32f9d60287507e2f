import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Building2, LayoutDashboard } from "lucide-react";
import {
  listSavedReports,
  listSkuCosts,
  listWorkspaces,
  loadSavedReport,
  saveReport,
} from "../data/database.js";
import { parseSampleReports } from "../data/commands.js";
import { errorText } from "../data/format.js";
import { periodKey, periodLabel, readSavedReport } from "../data/savedReport.js";
import { UploadScreen } from "../upload/UploadScreen.jsx";
import { Dashboard } from "../dashboard/Dashboard.jsx";
import { DamagedMonth } from "../dashboard/DamagedMonth.jsx";
import { DemoReportView } from "../dashboard/DemoReportView.jsx";
import { SkuCostManager } from "../costs/SkuCostManager.jsx";
import { CostEntryDialog } from "../costs/CostEntryDialog.jsx";
import { PrimaryButton } from "./Buttons.jsx";
import { Sidebar } from "./Sidebar.jsx";
import UpdateBanner from "./UpdateBanner.jsx";
import ReloadNotice from "./ReloadNotice.jsx";
import { ViewBoundary } from "./ViewBoundary.jsx";
import WorkspaceDialog from "./WorkspaceDialog.jsx";
import {
  WORKSPACE_KEY,
  fallbackWorkspaceId,
  storedWorkspaceId,
  stripWorkspace,
} from "./session.js";
import { keepSameRows } from "./sameRows.js";
import { useSessionRestore } from "./useSessionRestore.js";
import { useTheme } from "./useTheme.js";

const PAGE_CLASSES = "bg-white text-neutral-900 dark:bg-neutral-950 dark:text-neutral-100";

function DataBanner({ message }) {
  return (
    <div
      role="alert"
      className="border-b border-amber-300 bg-amber-50 px-6 py-2.5 text-sm break-words text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
    >
      <span className="font-medium">Saved data is unavailable.</span>
      {
        " Reports still parse and the figures below are correct, but cost prices will not be remembered. "
      }
      {message}
    </div>
  );
}

// A notice above the view: saved data that is shown but can take no change (the sentence every
// save answers), or a reload that failed after the database had answered before, so that the
// list on show may be out of date.
function NoticeBanner({ message }) {
  return (
    <div
      role="alert"
      className="border-b border-amber-300 bg-amber-50 px-6 py-2.5 text-sm break-words text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
    >
      {message}
    </div>
  );
}

const SAVED_REPORTS = "saved reports";
const SKU_COSTS = "SKU costs";

function SampleFailure({ message }) {
  return (
    <div
      role="alert"
      className="border-b border-red-200 bg-red-50 px-6 py-2.5 text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200"
    >
      Could not open the demo report: {message}
    </div>
  );
}

function AccountStrip({ workspace }) {
  return (
    <div className="flex items-center gap-2 border-b border-neutral-200 px-6 py-2 text-sm dark:border-neutral-800">
      <Building2 size={14} className="text-neutral-500" aria-hidden="true" />
      <span className="font-medium">{workspace.name}</span>
      {workspace.gstin && (
        <span className="font-mono text-xs text-neutral-500 dark:text-neutral-400">
          {workspace.gstin}
        </span>
      )}
    </div>
  );
}

function EmptyDashboard({ onUpload }) {
  return (
    <div className="flex min-h-[60vh] flex-col items-center justify-center gap-2 text-center">
      <LayoutDashboard
        size={40}
        className="text-neutral-300 dark:text-neutral-700"
        aria-hidden="true"
      />
      <p className="mt-2 text-lg font-medium">No report loaded yet</p>
      <p className="text-sm text-neutral-500 dark:text-neutral-400">
        Upload your reports first to see the dashboard.
      </p>
      <PrimaryButton onClick={onUpload} className="mt-3">
        Go to Upload Reports
      </PrimaryButton>
    </div>
  );
}

export default function App() {
  const [view, setView] = useState("upload");
  const [uploadMarketplace, setUploadMarketplace] = useState("amazon");
  const [reportMarketplace, setReportMarketplace] = useState(null);
  const [currentReport, setCurrentReport] = useState(null);
  // The saved month on show that cannot be read: its row without the figures.
  const [damagedMonth, setDamagedMonth] = useState(null);
  const [skuCosts, setSkuCosts] = useState([]);
  const [savedReports, setSavedReports] = useState([]);
  const [costDialogOpen, setCostDialogOpen] = useState(false);
  const [workspaces, setWorkspaces] = useState([]);
  const [activeWorkspaceId, setActiveWorkspaceId] = useState(() =>
    storedWorkspaceId(localStorage.getItem(WORKSPACE_KEY)),
  );
  const [workspaceDialog, setWorkspaceDialog] = useState(null);
  const [dark, setDark] = useTheme();
  const [demoReport, setDemoReport] = useState(null);
  const [sampleLoading, setSampleLoading] = useState(false);
  const [sampleError, setSampleError] = useState("");
  const [restoring, setRestoring] = useState(true);
  const [dataError, setDataError] = useState("");
  // The sentence of a database that can be read but not written, else empty.
  const [readOnly, setReadOnly] = useState("");
  const readOnlyRef = useRef("");
  // The last failed reload of a list: { what, text }, cleared by the next reload of that list.
  const [refreshError, setRefreshError] = useState(null);
  // Bumped to give a view that failed a fresh start on the same view.
  const [viewAttempt, setViewAttempt] = useState(0);
  // The active id as of now, for work that finishes after a switch of account.
  const activeRef = useRef(activeWorkspaceId);
  // Counts the reports put on show, so that a restored month never replaces a newer one.
  const shownRef = useRef(0);
  // The cost dialog's buttons go with it, so once it has closed onto the dashboard the keyboard
  // starts again from the dashboard's heading rather than from the top of the page.
  const dashboardHeadingRef = useRef(null);
  const headingFocusRef = useRef(false);

  const activate = useCallback((id) => {
    activeRef.current = id;
    setActiveWorkspaceId(id);
  }, []);

  const databaseFailure = useCallback((failure) => {
    console.error("Could not reach the local database:", failure);
    // The read-only banner already says why nothing was saved.
    const text = errorText(failure);
    if (text !== readOnlyRef.current) setDataError(text);
  }, []);

  const noteReadOnly = useCallback((text) => {
    readOnlyRef.current = text;
    setReadOnly(text);
  }, []);

  // Each loader answers for the account active when it started, and lands nothing once another
  // account has become active.
  const reloadWorkspaces = useCallback(async () => {
    const id = activeRef.current;
    const list = await listWorkspaces();
    if (activeRef.current !== id) return;
    setWorkspaces(list);
    const next = fallbackWorkspaceId(list, id);
    if (next !== null) {
      setRestoring(true);
      activate(next);
    }
  }, [activate]);

  const refreshed = useCallback(
    (what) => setRefreshError((shown) => (shown?.what === what ? null : shown)),
    [],
  );

  const refreshFailure = useCallback(
    (what) => (failure) => {
      console.error(`Could not refresh the ${what}:`, failure);
      setRefreshError({ what, text: errorText(failure) });
    },
    [],
  );

  const reloadList = useCallback(
    (load, setList, what) => async () => {
      const id = activeRef.current;
      const list = await load(id);
      if (activeRef.current === id) {
        setList((shown) => keepSameRows(shown, list));
        refreshed(what);
      }
      return list;
    },
    [refreshed],
  );
  const reloadSkuCosts = useMemo(
    () => reloadList(listSkuCosts, setSkuCosts, SKU_COSTS),
    [reloadList],
  );
  const reloadSavedReports = useMemo(
    () => reloadList(listSavedReports, setSavedReports, SAVED_REPORTS),
    [reloadList],
  );

  // A saved month put on show: its figures, or, when they cannot be read, only which month it is.
  const showSaved = useCallback((saved) => {
    if (saved?.report === null) {
      console.error(`Saved month ${saved.meta.id} cannot be shown: ${saved.misfit}`);
    }
    setCurrentReport(saved?.report ?? null);
    setReportMarketplace(saved?.report ? saved.meta.marketplace : null);
    setDamagedMonth(saved && !saved.report ? saved.meta : null);
  }, []);

  useSessionRestore(activeWorkspaceId, activeRef, {
    reloadWorkspaces,
    reloadSkuCosts,
    reloadSavedReports,
    showSaved,
    setDataError,
    setReadOnly: noteReadOnly,
    setRestoring,
    shownRef,
  });

  // Reloads asked for by the views say that the list could not be refreshed instead of rejecting.
  const onCostsChanged = useCallback(
    () => reloadSkuCosts().then(() => undefined, refreshFailure(SKU_COSTS)),
    [reloadSkuCosts, refreshFailure],
  );
  const onSavedReportsChanged = useCallback(
    () => reloadSavedReports().then(() => undefined, refreshFailure(SAVED_REPORTS)),
    [reloadSavedReports, refreshFailure],
  );

  const onParsed = useCallback(
    async (report) => {
      shownRef.current += 1;
      setCurrentReport(report);
      setReportMarketplace(uploadMarketplace);
      setDamagedMonth(null);
      try {
        await saveReport(
          activeRef.current,
          uploadMarketplace,
          periodKey(report),
          periodLabel(report),
          report,
        );
        await reloadSavedReports();
        await reloadSkuCosts();
        setDataError("");
      } catch (failure) {
        databaseFailure(failure);
      }
      setCostDialogOpen(true);
    },
    [uploadMarketplace, reloadSavedReports, reloadSkuCosts, databaseFailure],
  );

  const onCostsDone = useCallback(async () => {
    await onCostsChanged();
    headingFocusRef.current = true;
    setCostDialogOpen(false);
    setView("dashboard");
  }, [onCostsChanged]);

  useEffect(() => {
    if (costDialogOpen || !headingFocusRef.current) return;
    headingFocusRef.current = false;
    dashboardHeadingRef.current?.focus();
  }, [costDialogOpen, view]);

  const onEditSkuCosts = useCallback(() => setCostDialogOpen(true), []);

  const onOpenSaved = useCallback(
    async (id) => {
      let saved;
      try {
        saved = await loadSavedReport(activeRef.current, id);
      } catch (failure) {
        databaseFailure(failure);
        return;
      }
      if (saved === null) {
        await onSavedReportsChanged();
        return;
      }
      shownRef.current += 1;
      showSaved(readSavedReport(saved));
      setUploadMarketplace(saved.meta.marketplace);
      setView("dashboard");
    },
    [databaseFailure, onSavedReportsChanged, showSaved],
  );

  const onSwitchWorkspace = useCallback(
    (id) => {
      if (id === activeRef.current) return;
      setRestoring(true);
      activate(id);
      setView("upload");
    },
    [activate],
  );

  const onWorkspaceSaved = useCallback(
    async (id) => {
      setWorkspaceDialog(null);
      try {
        await reloadWorkspaces();
      } catch (failure) {
        databaseFailure(failure);
      }
      onSwitchWorkspace(id);
    },
    [reloadWorkspaces, databaseFailure, onSwitchWorkspace],
  );

  const onOpenSample = useCallback(async () => {
    setSampleLoading(true);
    setSampleError("");
    try {
      setDemoReport(await parseSampleReports());
    } catch (failure) {
      setSampleError(errorText(failure));
    } finally {
      setSampleLoading(false);
    }
  }, []);

  const onNewReport = useCallback(() => {
    shownRef.current += 1;
    setCurrentReport(null);
    setReportMarketplace(null);
    setDamagedMonth(null);
    setView("upload");
  }, []);

  if (restoring) return <div className={`h-screen ${PAGE_CLASSES}`} />;

  if (demoReport) {
    return (
      <div className={`min-h-screen ${PAGE_CLASSES}`}>
        <DemoReportView report={demoReport} onExit={() => setDemoReport(null)} />
      </div>
    );
  }

  let body;
  if (view === "skuManager") {
    body = (
      <SkuCostManager
        workspaceId={activeWorkspaceId}
        report={currentReport}
        marketplace={reportMarketplace}
        skuCosts={skuCosts}
        onChanged={onCostsChanged}
      />
    );
  } else if (view === "dashboard" && damagedMonth) {
    body = <DamagedMonth month={damagedMonth} onUpload={() => setView("upload")} />;
  } else if (view === "dashboard") {
    body =
      currentReport && reportMarketplace ? (
        <Dashboard
          report={currentReport}
          marketplace={reportMarketplace}
          skuCosts={skuCosts}
          onEditSkuCosts={onEditSkuCosts}
          onNewReport={onNewReport}
          headingRef={dashboardHeadingRef}
        />
      ) : (
        <EmptyDashboard onUpload={() => setView("upload")} />
      );
  } else {
    body = (
      <UploadScreen
        onOpenSample={onOpenSample}
        sampleLoading={sampleLoading}
        workspaceId={activeWorkspaceId}
        marketplace={uploadMarketplace}
        onMarketplaceChange={setUploadMarketplace}
        onParsed={onParsed}
        savedReports={savedReports}
        onOpenSaved={onOpenSaved}
        onSavedReportsChanged={onSavedReportsChanged}
      />
    );
  }

  const strip = stripWorkspace(workspaces, activeWorkspaceId);

  return (
    <div className={`flex h-screen overflow-hidden ${PAGE_CLASSES}`}>
      <Sidebar
        active={view}
        onNavigate={setView}
        dark={dark}
        onToggleDark={() => setDark((d) => !d)}
        workspaces={workspaces}
        activeWorkspaceId={activeWorkspaceId}
        onSwitchWorkspace={onSwitchWorkspace}
        onAddWorkspace={() => setWorkspaceDialog("new")}
        onEditWorkspace={(workspace) => setWorkspaceDialog(workspace)}
      />
      <main className="min-w-0 flex-1 overflow-y-auto">
        <UpdateBanner />
        <ReloadNotice />
        {readOnly && <NoticeBanner message={readOnly} />}
        {dataError && <DataBanner message={dataError} />}
        {refreshError && (
          <NoticeBanner
            message={`Could not refresh the ${refreshError.what}: ${refreshError.text}`}
          />
        )}
        {sampleError && <SampleFailure message={sampleError} />}
        {strip && <AccountStrip workspace={strip} />}
        <ViewBoundary
          key={`${view}:${viewAttempt}`}
          onUpload={() => {
            setView("upload");
            setViewAttempt((n) => n + 1);
          }}
        >
          {body}
        </ViewBoundary>
      </main>
      {workspaceDialog && (
        <WorkspaceDialog
          key={workspaceDialog === "new" ? "new" : workspaceDialog.id}
          editing={workspaceDialog === "new" ? null : workspaceDialog}
          onClose={() => setWorkspaceDialog(null)}
          onSaved={onWorkspaceSaved}
        />
      )}
      {costDialogOpen && currentReport && (
        <CostEntryDialog
          workspaceId={activeWorkspaceId}
          skuBreakdown={currentReport.skuBreakdown}
          existingCosts={skuCosts}
          marketplace={uploadMarketplace}
          onDone={onCostsDone}
        />
      )}
    </div>
  );
}
