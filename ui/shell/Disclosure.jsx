import { useState } from "react";
import { ChevronDown } from "lucide-react";

// A section folded under its button, closed at first; what it holds is in the page only while
// it is open. `chevronClassName(open)` turns the chevron, `label(open)` is what the button reads.
export default function Disclosure({ buttonClassName, chevronClassName, label, children }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="mt-8 border-t border-neutral-200 pt-4 dark:border-neutral-800">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className={buttonClassName}
      >
        <ChevronDown size={16} className={chevronClassName(open)} aria-hidden="true" />
        {label(open)}
      </button>
      {open && <div className="mt-4">{children}</div>}
    </div>
  );
}
