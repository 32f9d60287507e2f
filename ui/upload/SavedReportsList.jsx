export function SavedReportsList({ workspaceId, savedReports, onOpenSaved, onSavedReportsChanged }) {
  void workspaceId;
  void onSavedReportsChanged;
  if (!savedReports || savedReports.length === 0) return null;
  return (
    <section>
      <h2>Saved reports</h2>
      {savedReports.map((r) => (
        <button key={r.id} type="button" onClick={() => onOpenSaved(r.id)}>
          {r.label}
        </button>
      ))}
    </section>
  );
}
