// What the shell restores from browser storage, and which seller account it shows.

export const THEME_KEY = "theme";
export const WORKSPACE_KEY = "activeWorkspaceId";

// A stored id counts only as a whole number above 0; anything else starts on account 1.
export function storedWorkspaceId(text) {
  if (typeof text !== "string" || text.trim() === "") return 1;
  const id = Number(text);
  return Number.isInteger(id) && id > 0 ? id : 1;
}

export function initialDark(storedTheme, systemPrefersDark) {
  if (storedTheme === "dark") return true;
  if (storedTheme === "light") return false;
  return Boolean(systemPrefersDark);
}

// The account to move to when the active one is not listed, else null.
export function fallbackWorkspaceId(workspaces, activeId) {
  if (workspaces.length === 0) return null;
  if (workspaces.some((w) => w.id === activeId)) return null;
  return workspaces[0].id;
}

// The account the switcher names: the active one, else the first listed.
export function currentWorkspace(workspaces, activeId) {
  return workspaces.find((w) => w.id === activeId) ?? workspaces[0] ?? null;
}

// The strip above the view names the active account once there is more than one to confuse.
export function stripWorkspace(workspaces, activeId) {
  if (workspaces.length < 2) return null;
  return workspaces.find((w) => w.id === activeId) ?? null;
}
