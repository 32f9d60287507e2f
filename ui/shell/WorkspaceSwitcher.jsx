import { useEffect, useRef, useState } from "react";
import { Building2, Check, ChevronsUpDown, Pencil, Plus } from "lucide-react";
import { currentWorkspace } from "./session.js";

export default function WorkspaceSwitcher({ workspaces, activeId, onSwitch, onAdd, onEdit }) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef(null);
  const toggleRef = useRef(null);
  // The list's rows go away with it; the dialog they open gives the focus back to the toggle.
  const closeForDialog = () => {
    toggleRef.current?.focus();
    setOpen(false);
  };

  useEffect(() => {
    if (!open) return undefined;
    const onMouseDown = (event) => {
      if (!rootRef.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [open]);

  const list = workspaces ?? [];
  const current = currentWorkspace(list, activeId);
  if (current === null) return null;

  return (
    <div ref={rootRef} className="relative px-3">
      <button
        ref={toggleRef}
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-2 rounded-md border border-neutral-200 px-2.5 py-2 text-left hover:bg-neutral-100 dark:border-neutral-800 dark:hover:bg-neutral-800"
      >
        <Building2 size={16} className="shrink-0 text-neutral-500" aria-hidden="true" />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm font-medium">{current.name}</span>
          {current.gstin && (
            <span className="block truncate font-mono text-[11px] text-neutral-500 dark:text-neutral-400">
              {current.gstin}
            </span>
          )}
        </span>
        <ChevronsUpDown size={14} className="shrink-0 text-neutral-400" aria-hidden="true" />
      </button>
      {open && (
        <div className="absolute right-3 left-3 z-40 mt-1 rounded-md border border-neutral-200 bg-white py-1 shadow-lg dark:border-neutral-800 dark:bg-neutral-900">
          <ul className="max-h-64 overflow-y-auto">
            {list.map((w) => (
              <li
                key={w.id}
                className="group flex items-center hover:bg-neutral-100 dark:hover:bg-neutral-800"
              >
                <button
                  type="button"
                  onClick={() => {
                    setOpen(false);
                    onSwitch(w.id);
                  }}
                  className="flex min-w-0 flex-1 items-center gap-2 px-2.5 py-1.5 text-left"
                >
                  <Check
                    size={14}
                    aria-hidden="true"
                    className={`shrink-0 ${w.id === activeId ? "visible" : "invisible"}`}
                    data-active={w.id === activeId}
                  />
                  <span className="min-w-0">
                    <span className="block truncate text-sm">{w.name}</span>
                    {w.gstin && (
                      <span className="block truncate font-mono text-[11px] text-neutral-500 dark:text-neutral-400">
                        {w.gstin}
                      </span>
                    )}
                  </span>
                </button>
                <button
                  type="button"
                  title={`Edit ${w.name}`}
                  aria-label={`Edit ${w.name}`}
                  onClick={() => {
                    closeForDialog();
                    onEdit(w);
                  }}
                  className="mr-1.5 rounded p-1 text-neutral-500 opacity-0 group-hover:opacity-100 hover:bg-neutral-200 focus-visible:opacity-100 dark:hover:bg-neutral-700"
                >
                  <Pencil size={13} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
          <div className="mt-1 border-t border-neutral-200 pt-1 dark:border-neutral-800">
            <button
              type="button"
              onClick={() => {
                closeForDialog();
                onAdd();
              }}
              className="flex w-full items-center gap-2 px-2.5 py-1.5 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-800"
            >
              <Plus size={14} aria-hidden="true" />
              Add seller account
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
