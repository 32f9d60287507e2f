// A card over the dimmed window. It ends only through its own buttons: no Escape, no click outside.
export default function Modal({ labelledBy, className = "", children }) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        className={`w-full rounded-xl border bg-white text-neutral-900 shadow-2xl dark:bg-neutral-900 dark:text-neutral-100 ${className}`.trim()}
      >
        {children}
      </div>
    </div>
  );
}
