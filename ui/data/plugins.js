// The platform plugins' commands the page uses, one wrapper each, so that no other module
// spells a plugin's command name or argument names. They add nothing to what the plugin answers
// or refuses.

import { channel, invoke } from "./host.js";

// A path, a list of paths (`options.multiple`) or null when the seller cancels.
export function openDialog(options) {
  return invoke("plugin:dialog|open", { options });
}

// A path, or null when the seller cancels.
export function saveDialog(options) {
  return invoke("plugin:dialog|save", { options });
}

export function appVersion() {
  return invoke("plugin:app|version");
}

export function openUrl(url) {
  return invoke("plugin:opener|open_url", { url });
}

// The offer of a newer version, or null.
export function checkUpdate() {
  return invoke("plugin:updater|check", {});
}

// `onEvent` receives the download's Started, Progress and Finished messages while it runs.
export function downloadAndInstallUpdate(rid, onEvent) {
  return invoke("plugin:updater|download_and_install", { rid, onEvent: channel(onEvent) });
}

export function restartProgram() {
  return invoke("plugin:process|restart", {});
}

// The database's handle for the two statements below.
export function loadDatabase(url) {
  return invoke("plugin:sql|load", { db: url });
}

export function executeSql(db, query, values) {
  return invoke("plugin:sql|execute", { db, query, values });
}

export function selectSql(db, query, values) {
  return invoke("plugin:sql|select", { db, query, values });
}

// Null while the database takes saves; else the sentence every save of it fails with.
export function sqlReadOnly(db) {
  return invoke("plugin:sql|read_only", { db });
}
