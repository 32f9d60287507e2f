import { renderIcon } from "./icon.jsx";

export function PrimaryButton({ onClick, disabled, icon, children, className = "", ref }) {
  return (
    <button
      ref={ref}
      type="button"
      onClick={onClick}
      disabled={disabled}
      className={`inline-flex items-center justify-center gap-1.5 rounded-md bg-neutral-900 px-3 py-1.5 text-sm font-medium text-white enabled:hover:opacity-90 disabled:cursor-not-allowed disabled:bg-neutral-200 disabled:text-neutral-400 dark:bg-neutral-100 dark:text-neutral-900 dark:disabled:bg-neutral-800 dark:disabled:text-neutral-500 ${className}`.trim()}
    >
      {renderIcon(icon, 14, "shrink-0")}
      {children}
    </button>
  );
}

export function SecondaryButton({ onClick, disabled, icon, children }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className="inline-flex items-center justify-center gap-1.5 rounded-md border border-neutral-300 px-3 py-1.5 text-sm font-medium text-neutral-800 enabled:hover:bg-neutral-100 disabled:cursor-not-allowed disabled:opacity-60 dark:border-neutral-700 dark:text-neutral-200 dark:enabled:hover:bg-neutral-800"
    >
      {renderIcon(icon, 14, "shrink-0")}
      {children}
    </button>
  );
}
