// Every SQL statement of the program. The page keeps the seller's accounts, SKU costs and saved
// reports in one SQLite database that the native SQL plugin opens and migrates; costs and
// reports are always scoped by the workspace (seller account) id the caller passes.

import { jsonText } from "./host.js";
import { executeSql, loadDatabase, selectSql, sqlReadOnly } from "./plugins.js";

export { landedCost } from "./costs.js";

const DATABASE_URL = "sqlite:sku_costs.db";

let database = null;

function failureMessage(failure) {
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

function openFailure(failure) {
  const message = failureMessage(failure);
  const lower = message.toLowerCase();
  if (lower.includes("missing in the resolved migrations") || lower.includes("versionmissing")) {
    return new Error(
      "This copy of the app is older than the data saved on this computer: your cost prices and " +
        "saved reports were written by a newer version. Install the latest version to open them. " +
        `(${message})`,
    );
  }
  return new Error(`Could not open the local database: ${message}`);
}

// One load for the whole page; concurrent first callers share it, and a failed load is
// forgotten so that the next statement tries again.
export function openDatabase() {
  if (database === null) {
    const pending = loadDatabase(DATABASE_URL).catch((failure) => {
      if (database === pending) database = null;
      throw openFailure(failure);
    });
    database = pending;
  }
  return database;
}

// Null while saves are possible; for a data folder that cannot be written, the sentence its
// saves fail with, which the shell shows from the start.
export async function readOnlyNotice() {
  const db = await openDatabase();
  return sqlReadOnly(db);
}

async function execute(query, values = []) {
  const db = await openDatabase();
  return executeSql(db, query, values);
}

async function select(query, values = []) {
  const db = await openDatabase();
  return selectSql(db, query, values);
}

export async function saveSkuCost(workspaceId, sku, cost) {
  await execute(
    `INSERT INTO sku_costs
       (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, datetime('now'))
     ON CONFLICT(workspace_id, sku) DO UPDATE SET
       cost_price = $3,
       gst_percent = $4,
       packing_cost = $5,
       other_cost = $6,
       updated_at = datetime('now')`,
    [workspaceId, sku, cost.cost_price, cost.gst_percent, cost.packing_cost, cost.other_cost],
  );
}

export function listSkuCosts(workspaceId) {
  return select(
    `SELECT sku, cost_price, gst_percent, packing_cost, other_cost, updated_at
     FROM sku_costs WHERE workspace_id = $1 ORDER BY sku ASC`,
    [workspaceId],
  );
}

export async function saveReport(workspaceId, marketplace, periodKey, label, report) {
  await execute(
    `INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at)
     VALUES ($1, $2, $3, $4, $5, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
     ON CONFLICT(workspace_id, marketplace, period_key)
     DO UPDATE SET label = $4, payload = $5, saved_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')`,
    [workspaceId, marketplace, periodKey, label, jsonText(report)],
  );
}

export function listSavedReports(workspaceId) {
  return select(
    `SELECT id, marketplace, period_key, label, saved_at
     FROM reports WHERE workspace_id = $1 ORDER BY saved_at DESC`,
    [workspaceId],
  );
}

// Null when the report is not this workspace's. A payload that no longer reads as JSON gives its
// row with `report` undefined, so that the month can be named as damaged.
export async function loadSavedReport(workspaceId, id) {
  const rows = await select(
    `SELECT id, marketplace, period_key, label, payload, saved_at
     FROM reports WHERE id = $1 AND workspace_id = $2`,
    [id, workspaceId],
  );
  if (rows.length === 0) return null;
  const { payload, ...meta } = rows[0];
  let report;
  try {
    report = JSON.parse(payload);
  } catch {
    report = undefined;
  }
  return { meta, report };
}

export async function loadLatestReport(workspaceId) {
  const rows = await select(
    "SELECT id FROM reports WHERE workspace_id = $1 ORDER BY saved_at DESC LIMIT 1",
    [workspaceId],
  );
  if (rows.length === 0) return null;
  return loadSavedReport(workspaceId, rows[0].id);
}

export async function deleteSavedReport(workspaceId, id) {
  await execute("DELETE FROM reports WHERE id = $1 AND workspace_id = $2", [id, workspaceId]);
}

export function listWorkspaces() {
  return select(
    `SELECT id, name, gstin, created_at, archived
     FROM workspaces WHERE archived = 0 ORDER BY id ASC`,
  );
}

const alreadyUsed = (name) => `That GSTIN is already used by "${name}".`;

export async function addWorkspace(name, gstin) {
  if (gstin) {
    const holders = await select("SELECT id, name, archived FROM workspaces WHERE gstin = $1", [
      gstin,
    ]);
    if (holders.length > 0) {
      const holder = holders[0];
      if (holder.archived !== 0) {
        throw new Error(
          `That GSTIN belongs to "${holder.name}", which is archived. Restore it instead of adding it again.`,
        );
      }
      throw new Error(alreadyUsed(holder.name));
    }
  }
  // The insert's own row id: the highest id may already be another program's new account.
  const [, lastInsertId] = await execute(
    "INSERT INTO workspaces (name, gstin, created_at) VALUES ($1, $2, datetime('now'))",
    [name, gstin || null],
  );
  return lastInsertId;
}

export async function updateWorkspace(id, name, gstin) {
  if (gstin) {
    const holders = await select("SELECT name FROM workspaces WHERE gstin = $1 AND id <> $2", [
      gstin,
      id,
    ]);
    if (holders.length > 0) throw new Error(alreadyUsed(holders[0].name));
  }
  await execute("UPDATE workspaces SET name = $1, gstin = $2 WHERE id = $3", [
    name,
    gstin || null,
    id,
  ]);
}
