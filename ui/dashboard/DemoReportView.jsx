import { Dashboard } from "./Dashboard.jsx";

export function DemoReportView({ report, onExit }) {
  return (
    <div>
      <p>Demo report — these are an invented seller's figures, not yours.</p>
      <button type="button" onClick={onExit}>
        Back to my reports
      </button>
      <Dashboard report={report} marketplace="amazon" skuCosts={[]} onEditSkuCosts={() => {}} onNewReport={onExit} readOnly />
    </div>
  );
}
