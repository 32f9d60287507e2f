// The marketplaces the page knows: labels, whether they can be calculated yet, the report files
// each needs (its upload slots), the command that turns those files into a report, and what its
// upload screen shows besides the slots.

import {
  countFlipkartOrdersRows,
  countFlipkartSettlementRows,
  parseAmazonReports,
  parseFlipkartReports,
  previewOrdersFile,
  previewTransactionsFile,
} from "../data/commands.js";

const SELLER_CENTRAL = "https://sellercentral.amazon.in";

function slot(fields) {
  return { multiple: false, optional: false, ...fields };
}

const firstFile = (paths, slotId) => paths?.[slotId]?.[0] ?? null;

// Without a walkthrough unless it says otherwise. `checksDates`: the previews of its "orders"
// and "transactions" files are checked against the chosen month.
function marketplace(fields) {
  return {
    subtitle: "One file says what sold, the others say what you were paid.",
    checksDates: false,
    walkthrough: false,
    ...fields,
  };
}

const amazon = marketplace({
  id: "amazon",
  label: "Amazon",
  available: true,
  blurb: "All Orders flat file and the Date Range Transaction report.",
  subtitle: "Two free reports from Seller Central. Every link and date you need is below.",
  checksDates: true,
  // The video and the written steps of both exports.
  walkthrough: true,
  files: [
    slot({
      id: "orders",
      label: "Orders report",
      hint: "The .txt file — says what sold",
      extensions: [".txt"],
      preview: previewOrdersFile,
      source: {
        url: `${SELLER_CENTRAL}/order-reports-and-feeds/reports/allOrders`,
        linkLabel: "Open All Orders in Seller Central",
        settings: ["All Orders tab", "Type of report: Order Date", "Event Date: Exact dates"],
        range: "orders",
      },
    }),
    slot({
      id: "transactions",
      label: "Transaction report",
      hint: "The .csv file — says what Amazon paid you",
      extensions: [".csv"],
      preview: previewTransactionsFile,
      source: {
        url: `${SELLER_CENTRAL}/payments/reports-repository`,
        linkLabel: "Open Reports Repository in Seller Central",
        settings: [
          "Account Type: All (Unified Reports)",
          "Report Type: Transaction",
          "Reporting Date Range: Custom Date Range",
        ],
        range: "transactions",
      },
    }),
  ],
  parse: (paths) =>
    parseAmazonReports(firstFile(paths, "orders"), firstFile(paths, "transactions")),
});

const flipkart = marketplace({
  id: "flipkart",
  label: "Flipkart",
  available: false,
  blurb: "Orders list, your settlement workbooks, and the ads report.",
  files: [
    slot({
      id: "orders",
      label: "Orders list",
      hint: "Excel .xlsx — Seller Hub → Orders → download the orders list",
      extensions: [".xlsx", ".xls"],
      count: countFlipkartOrdersRows,
    }),
    slot({
      id: "settlements",
      label: "Settlement reports",
      hint:
        "Excel .xlsx — Seller Hub → Payments. Flipkart only regenerates 30 days at a time, so add " +
        "every file covering the month. Overlaps are fine.",
      extensions: [".xlsx", ".xls"],
      count: countFlipkartSettlementRows,
      multiple: true,
    }),
    slot({
      id: "ads",
      label: "Ads report",
      hint: "Comma-delimited .csv — Seller Hub → Advertising → campaign report",
      extensions: [".csv"],
      optional: true,
      omittedWarning: "Without it, ad spend counts as zero and profit looks better than it is.",
    }),
  ],
  parse: (paths) =>
    parseFlipkartReports(
      firstFile(paths, "orders"),
      [...(paths?.settlements ?? [])],
      firstFile(paths, "ads"),
    ),
});

const meesho = marketplace({
  id: "meesho",
  label: "Meesho",
  available: false,
  blurb: "Order and payment downloads from the Supplier Panel.",
  files: [
    slot({
      id: "orders",
      label: "Orders report",
      hint: "Supplier Panel → Orders",
      extensions: [".csv", ".xlsx"],
    }),
    slot({
      id: "payments",
      label: "Payments report",
      hint: "Supplier Panel → Payments",
      extensions: [".csv", ".xlsx"],
    }),
  ],
});

export const MARKETPLACES = [amazon, flipkart, meesho];

export function marketplaceById(id) {
  return MARKETPLACES.find((entry) => entry.id === id) ?? MARKETPLACES[0];
}

export function marketplaceLabel(id) {
  return MARKETPLACES.find((entry) => entry.id === id)?.label ?? id;
}
