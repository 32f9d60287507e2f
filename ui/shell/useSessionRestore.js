import { useEffect, useRef } from "react";
import { loadLatestReport, readOnlyNotice } from "../data/database.js";
import { errorText } from "../data/format.js";
import { readSavedReport } from "../data/savedReport.js";
import { WORKSPACE_KEY } from "./session.js";

// Each time an account becomes active: remembers it for the next start, reloads the accounts, its
// SKU costs and saved reports, learns whether saves are possible, shows the shell, and then its
// latest saved report, unless another report was put on show meanwhile (`shownRef` counts them).
// A restore overtaken by a switch of account stops and lands nothing; the one still current ends
// with setRestoring(false).
// `shell` holds the root's reloaders and setters; only a change of account restores again.
export function useSessionRestore(workspaceId, activeRef, shell) {
  const latest = useRef(shell);
  latest.current = shell;

  useEffect(() => {
    const app = latest.current;
    localStorage.setItem(WORKSPACE_KEY, String(workspaceId));
    const id = workspaceId;
    let live = true;
    const current = () => live && activeRef.current === id;
    (async () => {
      try {
        await app.reloadWorkspaces();
        if (!current()) return;
        await app.reloadSkuCosts();
        if (!current()) return;
        await app.reloadSavedReports();
        if (!current()) return;
        app.setReadOnly((await readOnlyNotice()) ?? "");
        if (!current()) return;
        // The shell shows now; a large saved month is read behind it.
        app.setRestoring(false);
        const shown = app.shownRef.current;
        const saved = await loadLatestReport(id);
        if (!current() || app.shownRef.current !== shown) return;
        app.showSaved(readSavedReport(saved));
      } catch (failure) {
        if (!current()) return;
        console.error("Could not restore the last session:", failure);
        app.setDataError(errorText(failure));
      }
      if (current()) app.setRestoring(false);
    })();
    return () => {
      live = false;
    };
  }, [workspaceId, activeRef]);
}
