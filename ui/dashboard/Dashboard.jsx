import { memo, useEffect, useMemo, useRef, useState } from "react";
import { ChartColumn, FileSpreadsheet } from "lucide-react";
import PageHeader from "../shell/PageHeader.jsx";
import Section from "../shell/Section.jsx";
import InfoTip from "../shell/InfoTip.jsx";
import HeaderCell from "../shell/HeaderCell.jsx";
import { PrimaryButton, SecondaryButton } from "../shell/Buttons.jsx";
import { BODY_ROW_CLASSES, HEADER_ROW_CLASSES } from "../shell/tableRows.js";
import { useWindowedRows } from "../shell/useWindowedRows.js";
import { WINDOW_BOX_CLASSES, WindowedRows } from "../shell/WindowedRows.jsx";
import { formatDateRange, formatRupees } from "../data/format.js";
import { marketplaceLabel } from "../upload/marketplaces.js";
import { fixed, profitFigures, profitLossLines } from "./profit.js";
import { buildInsights } from "./insights.js";
import { exportReportCsv } from "./csvReport.js";
import {
  dashboardSubtitle,
  dashboardTitle,
  formatCount,
  headlineSummary,
  moneyToChase,
  orderTiles,
  skuCells,
  trailingDaysText,
} from "./dashboardText.js";
import { InsightList } from "./InsightList.jsx";
import { ProfitLossTable } from "./ProfitLossTable.jsx";
import { MoneyTile, OrderTile } from "./tiles.jsx";
import {
  BreakdownGroup,
  BreakdownRow,
  FullBreakdown,
  MultiSkuOrdersTable,
} from "./FullBreakdown.jsx";
import { FormatCheckNotice } from "./FormatCheckNotice.jsx";
import { TextWithAmounts } from "./TextWithAmounts.jsx";

const GREEN = "text-green-700 dark:text-green-400";
const RED = "text-red-600 dark:text-red-400";
const GREY = "text-neutral-500 dark:text-neutral-400";
// The name column takes what the figures leave, wrapping SKU codes and cutting long product names
// short, so the figures, which never wrap, stay in the window without sideways scrolling. Below
// the widest windows the figures are padded tightly, to leave the codes two lines' room.
const NAME_CELL = "w-full max-w-0 px-3 py-2";
const FIGURE_PADDING = "px-2 xl:px-3";
const FIGURE_CELL = `${FIGURE_PADDING} py-2 text-right tabular-nums whitespace-nowrap`;

function StaleModelNotice() {
  return (
    <div
      role="alert"
      data-notice="stale-model"
      className="mt-6 rounded-lg border border-amber-300 bg-amber-50 p-4 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200"
    >
      <p className="font-medium">
        These figures were calculated by an earlier version, and they are wrong.
      </p>
      <p className="mt-1">
        That version counted transactions belonging to the following month's orders, charged a
        GST-on-fees amount Amazon never billed, and did not limit advertising to this month. The
        stored totals cannot be corrected here — only re-read from your files. Upload the same two
        reports again and this month recalculates in seconds.
      </p>
    </div>
  );
}

function Headline({ report, figures }) {
  const profit = figures.netProfit >= 0;
  const word = profit ? "Net profit" : "Net loss";
  return (
    <div
      data-headline={profit ? "profit" : "loss"}
      className={`mt-6 rounded-xl border p-5 ${
        profit
          ? "border-green-200 bg-green-50 dark:border-green-900 dark:bg-green-950/30"
          : "border-red-200 bg-red-50 dark:border-red-900 dark:bg-red-950/30"
      }`}
    >
      <p className="flex items-center gap-1.5 text-sm font-medium text-neutral-700 dark:text-neutral-300">
        <span>{word}</span>
        <InfoTip
          label="How net profit is worked out"
          text={`What Amazon settled for this month's orders, less advertising, other account charges and the cost of the ${formatCount(figures.unitsKept)} units that stayed sold. Every Amazon fee, GST, TCS and TDS is already taken out of the settlement.`}
        />
      </p>
      <p
        data-amount
        className={`mt-1 text-4xl font-semibold whitespace-nowrap tabular-nums ${profit ? GREEN : RED}`}
      >
        {formatRupees(Math.abs(figures.netProfit))}
      </p>
      <p className="mt-2 flex flex-wrap items-center gap-x-1 text-sm text-neutral-600 dark:text-neutral-300">
        <span>
          <TextWithAmounts text={headlineSummary(report, figures)} />
        </span>
        {figures.showRoi && (
          <>
            <span>{` · ROI ${fixed(figures.roiPct, 0)}%`}</span>
            <InfoTip
              label="About ROI"
              text="Net profit as a share of what the stock that sold cost you."
            />
          </>
        )}
        {figures.showTacos && (
          <>
            <span>{` · TACoS ${fixed(figures.tacosPct, 0)}%`}</span>
            <InfoTip
              label="About TACoS"
              text="Total advertising cost of sale: ad spend as a share of all sales, not only the sales the ads brought in."
            />
          </>
        )}
      </p>
    </div>
  );
}

function MoneyToChase({ leakage }) {
  const chase = moneyToChase(leakage);
  if (!chase) return null;
  return (
    <Section title="Money to chase" info={chase.info}>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
        {chase.tiles.map((tile) => (
          <MoneyTile key={tile.label} {...tile} />
        ))}
      </div>
      {chase.unsettled.length > 0 && (
        <div className="mt-4 overflow-x-auto">
          <table className="w-full text-sm" data-table="unsettled">
            <tbody>
              {chase.unsettled.map((order, index) => (
                <tr key={`${order.orderId}/${order.sku}/${index}`} className={BODY_ROW_CLASSES}>
                  <td className="px-3 py-1.5 font-mono text-xs">{order.orderId}</td>
                  <td className="px-3 py-1.5">{order.sku}</td>
                  <td className={`px-3 py-1.5 ${GREY}`}>{order.purchaseDate}</td>
                  <td className="px-3 py-1.5 text-right whitespace-nowrap tabular-nums">
                    {formatRupees(order.itemPrice)}
                    {order.priceIsEstimated && <span className={GREY}> est.</span>}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Section>
  );
}

// A SKU row with its product line, as drawn before it is measured.
const SKU_ROW_HEIGHT = 53;
const estimateSkuRow = () => SKU_ROW_HEIGHT;
const skuOf = (row) => row.sku;
const SKU_COLUMNS = 8;
// On wide windows the columns of figures that differ from row to row are at least as wide as a
// large figure ("12,345", "−₹1,23,456"), so that they hold still while rows scroll through.
const UNITS_WIDTH = "xl:min-w-[8ch]";
const RUPEES_WIDTH = "xl:min-w-[13ch]";

// One SKU's row; its figures come worked out with the dashboard's, once per change of the costs.
const SkuProfitRow = memo(function SkuProfitRow({ row, index, measureRow }) {
  const cells = skuCells(row);
  const tone = cells.loss ? RED : "";
  return (
    <tr ref={measureRow} data-index={index} aria-rowindex={index + 2} className={BODY_ROW_CLASSES}>
      <td className={NAME_CELL}>
        <p className="font-medium break-all">{row.sku}</p>
        {row.productName && (
          <p className={`truncate text-xs ${GREY}`} title={row.productName}>
            {row.productName}
          </p>
        )}
      </td>
      <td className={FIGURE_CELL}>{cells.units}</td>
      <td className={FIGURE_CELL}>{cells.netSales}</td>
      <td className={`${FIGURE_CELL} ${GREY}`}>{cells.fees}</td>
      <td className={`${FIGURE_CELL} ${cells.returnsHigh ? RED : GREY}`}>{cells.returns}</td>
      <td className={`${FIGURE_CELL} ${tone}`}>{cells.perUnit}</td>
      <td className={`${FIGURE_CELL} ${tone}`}>{cells.margin}</td>
      <td className={`${FIGURE_CELL} font-medium ${cells.loss ? RED : GREEN}`}>
        {cells.profit}
        {!row.hasCost && <span className={`font-normal ${GREY}`}>*</span>}
      </td>
    </tr>
  );
});

// Every SKU of the month, drawn a window at a time in a box of its own under a header that stays.
function SkuTable({ rows, anyUncosted }) {
  const { scrollRef, headRef, spans, measureRow, focusProps } = useWindowedRows({
    items: rows,
    keyOf: skuOf,
    estimateSize: estimateSkuRow,
  });
  return (
    <>
      <div ref={scrollRef} className={WINDOW_BOX_CLASSES}>
        <table className="w-full text-sm" data-table="sku" aria-rowcount={rows.length + 1}>
          <thead ref={headRef} className="sticky top-0 z-10 bg-white dark:bg-neutral-950">
            <tr aria-rowindex={1} className={HEADER_ROW_CLASSES}>
              <HeaderCell>SKU</HeaderCell>
              <HeaderCell align="right" padding={FIGURE_PADDING} className={UNITS_WIDTH}>
                Units
              </HeaderCell>
              <HeaderCell align="right" padding={FIGURE_PADDING} className={RUPEES_WIDTH}>
                Net sales
              </HeaderCell>
              <HeaderCell
                align="right"
                padding={FIGURE_PADDING}
                info="The fees Amazon actually charged this SKU, including shipping rows matched back by order id, as a share of its net sales."
              >
                Fees
              </HeaderCell>
              <HeaderCell
                align="right"
                padding={FIGURE_PADDING}
                info="Share of this SKU's orders returned by the buyer or sent back by the courier."
              >
                Returns
              </HeaderCell>
              <HeaderCell
                align="right"
                padding={FIGURE_PADDING}
                info="Net sales less fees and cost of goods, per unit that stayed sold. Advertising is billed to the whole account, so it is not split across SKUs."
              >
                Profit / unit
              </HeaderCell>
              <HeaderCell align="right" padding={FIGURE_PADDING}>
                Margin
              </HeaderCell>
              <HeaderCell align="right" padding={FIGURE_PADDING} className={RUPEES_WIDTH}>
                Net profit
              </HeaderCell>
            </tr>
          </thead>
          <tbody {...focusProps}>
            <WindowedRows
              spans={spans}
              colSpan={SKU_COLUMNS}
              row={(index, key) => (
                <SkuProfitRow key={key} row={rows[index]} index={index} measureRow={measureRow} />
              )}
            />
          </tbody>
        </table>
      </div>
      {anyUncosted && <p className={`mt-2 text-xs ${GREY}`}>* No cost price saved.</p>}
    </>
  );
}

function Breakdown({ report, label }) {
  const coverage = report.coverage ?? {};
  return (
    <FullBreakdown label="full breakdown">
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <BreakdownGroup title="Report period">
          <BreakdownRow label="Orders" value={formatDateRange(report.ordersDateRange)} />
          <BreakdownRow label="Payments" value={formatDateRange(report.dateRange)} />
          <BreakdownRow
            label="Payments run past last order by"
            value={trailingDaysText(coverage)}
          />
          {coverage.ordersBeforePaymentsStart > 0 && (
            <BreakdownRow
              label="Orders before payments begin"
              value={`${formatCount(coverage.ordersBeforePaymentsStart)} of ${formatCount(report.orderCounts.total)}`}
              tone="warn"
            />
          )}
        </BreakdownGroup>
        <BreakdownGroup title="Revenue">
          <BreakdownRow label="Product sales" value={report.revenue.productSales} />
          <BreakdownRow label="Shipping credits" value={report.revenue.shippingCredits} />
          <BreakdownRow label="Promotional rebates" value={report.revenue.promotionalRebates} />
          <BreakdownRow label="Gross revenue" value={report.revenue.grossRevenue} bold />
        </BreakdownGroup>
        <BreakdownGroup title="Fees">
          {report.fees.lines.map((line, index) => (
            <BreakdownRow
              key={`${line.key}/${index}`}
              label={line.label}
              value={line.amount}
              muted={line.ofWhich}
            />
          ))}
          <BreakdownRow label={`Total ${label} fees`} value={report.fees.total} bold />
        </BreakdownGroup>
        <BreakdownGroup
          title="Tax summary"
          note="Read from Amazon's own columns in your settlement report, on sales — not on fees. For your accountant."
        >
          <BreakdownRow label="TCS (collected at source)" value={report.taxes.tcs} />
          <BreakdownRow label="TDS (Section 194-O)" value={report.taxes.tds} />
          <BreakdownRow
            label="TCS + TDS withheld"
            value={report.taxes.tcs + report.taxes.tds}
            bold
          />
          <BreakdownRow
            label="GST collected on sales (informational)"
            value={report.taxes.gstOnSales}
            muted
          />
        </BreakdownGroup>
        <BreakdownGroup
          title="Settlement reconciliation"
          note="These should differ only by amounts Amazon has not released yet."
        >
          <BreakdownRow label="Net settled this period" value={report.netSettlementTotal} />
          <BreakdownRow label="Transferred to bank" value={report.transfersToBank} />
          <BreakdownRow
            label="Difference (not yet released)"
            value={report.netSettlementTotal - report.transfersToBank}
            bold
          />
          <BreakdownRow label="Refunds issued" value={report.refunds.refundGrossAmount} muted />
        </BreakdownGroup>
      </div>
      {report.multiSkuOrders?.length > 0 && (
        <Section title="Multi-SKU orders">
          <MultiSkuOrdersTable orders={report.multiSkuOrders} />
        </Section>
      )}
    </FullBreakdown>
  );
}

// The dashboard is drawn anew each time the seller comes back to it from another view; the
// figures of each month on show are kept with the costs they were worked out from, so that coming
// back to the same month does not work out every SKU's profit again. They go with the month.
const figuresByReport = new WeakMap();

function monthFigures(report, skuCosts) {
  let kept = figuresByReport.get(report);
  if (kept?.skuCosts !== skuCosts) {
    kept = {
      skuCosts,
      figures: profitFigures(report, skuCosts),
      insights: buildInsights(report, skuCosts),
    };
    figuresByReport.set(report, kept);
  }
  return kept;
}

// Drawn again only when its month, costs or buttons change: a dialog opening or closing over it
// leaves it as it is.
export const Dashboard = memo(function Dashboard({
  report,
  marketplace,
  skuCosts,
  onEditSkuCosts,
  onNewReport,
  readOnly = false,
  headingRef,
}) {
  const [exporting, setExporting] = useState(false);
  const [exportMessage, setExportMessage] = useState(null);
  const exportButtonRef = useRef(null);
  // Set while an export runs: the button is disabled meanwhile, so the keyboard's place is lost
  // until it is given back to the button once the button can take it again.
  const exportFocusRef = useRef(false);
  const label = marketplaceLabel(marketplace);
  // Worked out once for each report and set of costs, not at every drawing nor each time the
  // seller comes back to the dashboard.
  const { figures, insights } = useMemo(() => monthFigures(report, skuCosts), [report, skuCosts]);

  useEffect(() => {
    if (exporting || !exportFocusRef.current) return;
    exportFocusRef.current = false;
    exportButtonRef.current?.focus();
  }, [exporting]);

  const exportCsv = async () => {
    exportFocusRef.current = true;
    setExporting(true);
    setExportMessage(null);
    try {
      setExportMessage(await exportReportCsv(report, skuCosts, label));
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="mx-auto max-w-5xl px-6 py-8">
      <PageHeader
        icon={ChartColumn}
        headingRef={headingRef}
        title={dashboardTitle(report)}
        subtitle={dashboardSubtitle(report, label)}
        meta={
          <>
            <PrimaryButton
              ref={exportButtonRef}
              onClick={exportCsv}
              disabled={exporting}
              icon={FileSpreadsheet}
            >
              {exporting ? "Exporting…" : "Export CSV"}
            </PrimaryButton>
            {!readOnly && (
              <SecondaryButton onClick={onEditSkuCosts}>Edit SKU costs</SecondaryButton>
            )}
            {!readOnly && <SecondaryButton onClick={onNewReport}>New report</SecondaryButton>}
          </>
        }
      />
      {exportMessage && (
        <p
          data-export={exportMessage.kind}
          className={`mt-3 text-sm break-all ${exportMessage.kind === "ok" ? GREEN : RED}`}
        >
          {exportMessage.text}
        </p>
      )}
      {report.staleModel && <StaleModelNotice />}
      <FormatCheckNotice check={report.formatCheck} />
      <Headline report={report} figures={figures} />
      {insights.length > 0 && (
        <Section title="What needs attention">
          <InsightList insights={insights} />
        </Section>
      )}
      <Section title="Orders">
        <div className="flex flex-wrap gap-3">
          {orderTiles(report.orderCounts, figures.unitsKept).map((tile) => (
            <OrderTile key={tile.label} {...tile} />
          ))}
        </div>
      </Section>
      <Section
        title="Profit and loss"
        info={`Read top to bottom, in the order the money moves. Percentages are of what Amazon settled (${formatRupees(report.netSettlementTotal)}).`}
      >
        <ProfitLossTable
          lines={profitLossLines(report, figures)}
          basis={report.netSettlementTotal}
        />
      </Section>
      <MoneyToChase leakage={report.leakage} />
      <Section title="SKU profitability">
        <SkuTable rows={figures.skuRows} anyUncosted={figures.uncosted.length > 0} />
      </Section>
      <Breakdown report={report} label={label} />
    </div>
  );
});
