import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { CircleHelp } from "lucide-react";
import { tooltipPlacement, tooltipWidth } from "./tooltipPlacement.js";

function viewport() {
  return typeof window === "undefined"
    ? null
    : { width: window.innerWidth, height: window.innerHeight };
}

// A question-mark button whose tooltip shows while it is hovered or focused, or pinned by a click.
export default function InfoTip({ text, label = "More information" }) {
  const tipId = useId();
  const buttonRef = useRef(null);
  const tipRef = useRef(null);
  const [transient, setTransient] = useState(false);
  const [pinned, setPinned] = useState(false);
  const [position, setPosition] = useState(null);
  const shown = transient || pinned;

  useEffect(() => {
    if (!pinned) return undefined;
    const onPointerDown = (event) => {
      // The button's own click toggles the pin.
      if (buttonRef.current?.contains(event.target)) return;
      setPinned(false);
    };
    const onKeyDown = (event) => {
      if (event.key === "Escape") setPinned(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [pinned]);

  // Placed before the first paint, and again whenever anything scrolls or the window resizes.
  useLayoutEffect(() => {
    if (!shown) {
      setPosition(null);
      return undefined;
    }
    const place = () => {
      if (!buttonRef.current) return;
      const height = tipRef.current ? tipRef.current.offsetHeight : null;
      setPosition(tooltipPlacement(buttonRef.current.getBoundingClientRect(), height, viewport()));
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [shown]);

  const style = position
    ? { left: position.left, top: position.top, width: position.width }
    : { left: -9999, top: -9999, width: tooltipWidth(viewport()) };

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        aria-label={label}
        aria-expanded={shown}
        aria-describedby={shown ? tipId : undefined}
        onClick={() => setPinned((p) => !p)}
        onPointerEnter={() => setTransient(true)}
        onPointerLeave={() => setTransient(false)}
        onFocus={() => setTransient(true)}
        onBlur={() => setTransient(false)}
        className="inline-flex shrink-0 items-center justify-center rounded-full align-middle text-neutral-500 hover:text-neutral-700 focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-[var(--bar)] dark:text-neutral-500 dark:hover:text-neutral-300"
      >
        <CircleHelp size={14} strokeWidth={2} aria-hidden="true" />
      </button>
      {shown &&
        createPortal(
          <div
            ref={tipRef}
            id={tipId}
            role="tooltip"
            style={style}
            className="fixed z-50 rounded-md bg-neutral-900 px-3 py-2 text-left text-xs leading-relaxed font-normal whitespace-normal text-white shadow-lg dark:bg-neutral-100 dark:text-neutral-900"
          >
            {text}
          </div>,
          document.body,
        )}
    </>
  );
}
