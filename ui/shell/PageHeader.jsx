import { renderIcon } from "./icon.jsx";

// With `headingRef`, the heading takes focus from the page's code (never from Tab), so that focus
// can land on the view itself when the control that held it has gone.
export default function PageHeader({ icon, title, subtitle, meta, headingRef }) {
  return (
    <header className="flex flex-wrap items-start justify-between gap-x-6 gap-y-3">
      <div className="min-w-0">
        <h1
          ref={headingRef}
          tabIndex={headingRef ? -1 : undefined}
          className="flex items-center gap-2 text-2xl font-semibold text-neutral-900 outline-none dark:text-neutral-100"
        >
          {renderIcon(icon, 20, "shrink-0 text-[var(--bar)]")}
          <span>{title}</span>
        </h1>
        {subtitle && (
          <p className="mt-1 text-[15px] text-neutral-500 dark:text-neutral-400">{subtitle}</p>
        )}
      </div>
      {meta && <div className="flex flex-wrap items-center gap-2">{meta}</div>}
    </header>
  );
}
