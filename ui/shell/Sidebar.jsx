import { useEffect, useState } from "react";
import { Moon, Sun } from "lucide-react";
import { appVersion } from "../data/plugins.js";
import { NAV_ITEMS } from "./navigation.js";
import { renderIcon } from "./icon.jsx";
import WorkspaceSwitcher from "./WorkspaceSwitcher.jsx";

export function Sidebar({
  active,
  onNavigate,
  dark,
  onToggleDark,
  workspaces,
  activeWorkspaceId,
  onSwitchWorkspace,
  onAddWorkspace,
  onEditWorkspace,
}) {
  const [version, setVersion] = useState(null);

  useEffect(() => {
    let live = true;
    // Without a version the footer simply leaves the line out.
    appVersion()
      .then((v) => live && setVersion(v))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  return (
    <aside className="flex h-full w-56 shrink-0 flex-col border-r border-neutral-200 bg-neutral-50 dark:border-neutral-800 dark:bg-neutral-900">
      <div className="px-5 pt-5 pb-4">
        <p className="text-lg font-semibold">Zentally</p>
        <p className="text-xs text-neutral-500 dark:text-neutral-400">India seller edition</p>
      </div>
      <WorkspaceSwitcher
        workspaces={workspaces}
        activeId={activeWorkspaceId}
        onSwitch={onSwitchWorkspace}
        onAdd={onAddWorkspace}
        onEdit={onEditWorkspace}
      />
      <nav className="mt-4 flex flex-col gap-0.5 px-3">
        {NAV_ITEMS.map(({ id, label, icon }) => {
          const current = id === active;
          return (
            <button
              key={id}
              type="button"
              aria-current={current ? "page" : undefined}
              onClick={() => onNavigate(id)}
              className={`flex items-center gap-2.5 rounded-md px-2.5 py-2 text-left text-sm ${
                current
                  ? "bg-neutral-200 font-medium text-neutral-900 dark:bg-neutral-800 dark:text-neutral-100"
                  : "text-neutral-600 hover:bg-neutral-100 dark:text-neutral-400 dark:hover:bg-neutral-800/60"
              }`}
            >
              {renderIcon(icon, 18, "shrink-0")}
              {label}
            </button>
          );
        })}
      </nav>
      <div className="mt-auto border-t border-neutral-200 px-3 py-3 dark:border-neutral-800">
        <button
          type="button"
          onClick={onToggleDark}
          className="flex w-full items-center gap-2.5 rounded-md px-2.5 py-2 text-left text-sm text-neutral-600 hover:bg-neutral-100 dark:text-neutral-400 dark:hover:bg-neutral-800/60"
        >
          {dark ? <Sun size={16} aria-hidden="true" /> : <Moon size={16} aria-hidden="true" />}
          {dark ? "Light mode" : "Dark mode"}
        </button>
        {version && (
          <p className="mt-1 px-2.5 text-xs text-neutral-500 dark:text-neutral-400">
            Version {version}
          </p>
        )}
      </div>
    </aside>
  );
}

export default Sidebar;
