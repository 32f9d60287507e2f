export function UploadScreen({
  workspaceId,
  marketplace,
  onMarketplaceChange,
  onParsed,
  savedReports,
  onOpenSaved,
  onSavedReportsChanged,
  onOpenSample,
  sampleLoading = false,
}) {
  void workspaceId;
  void marketplace;
  void onMarketplaceChange;
  void onParsed;
  void savedReports;
  void onOpenSaved;
  void onSavedReportsChanged;
  return (
    <div className="mx-auto max-w-2xl p-8">
      <h1 className="text-2xl font-semibold">Which marketplace?</h1>
      <button type="button" onClick={onOpenSample} disabled={sampleLoading}>
        {sampleLoading ? "Opening the demo report…" : "Open the demo report"}
      </button>
    </div>
  );
}
