// The program's native commands, one wrapper each. They add nothing to what the command answers
// or refuses.

import { invoke } from "./host.js";

export function parseAmazonReports(ordersPath, transactionsPath) {
  return invoke("parse_amazon_reports", {
    ordersReportPath: ordersPath,
    transactionsReportPath: transactionsPath,
  });
}

export function parseSampleReports() {
  return invoke("parse_sample_reports", {});
}

export function writeSampleFilesTo(dir) {
  return invoke("write_sample_files_to", { dir });
}

export function previewOrdersFile(path) {
  return invoke("preview_orders_file", { path });
}

export function previewTransactionsFile(path) {
  return invoke("preview_transactions_file", { path });
}

export function parseFlipkartReports(ordersPath, settlementPaths, adsPath) {
  return invoke("parse_flipkart_reports", {
    ordersReportPath: ordersPath,
    settlementReportPaths: settlementPaths,
    adsReportPath: adsPath ?? null,
  });
}

export function countFlipkartOrdersRows(path) {
  return invoke("count_flipkart_orders_rows", { path });
}

export function countFlipkartSettlementRows(path) {
  return invoke("count_flipkart_settlement_rows", { path });
}
