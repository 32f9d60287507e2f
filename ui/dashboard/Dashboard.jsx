export function Dashboard({ report, marketplace, skuCosts, onEditSkuCosts, onNewReport, readOnly = false }) {
  void marketplace;
  void skuCosts;
  return (
    <div className="p-8">
      <h1 className="text-2xl font-semibold">{report?.period_label ?? "Dashboard"}</h1>
      {!readOnly && (
        <>
          <button type="button" onClick={onEditSkuCosts}>
            Edit SKU costs
          </button>
          <button type="button" onClick={onNewReport}>
            New report
          </button>
        </>
      )}
    </div>
  );
}
