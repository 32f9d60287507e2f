import { useLayoutEffect, useRef } from "react";
import { createPortal } from "react-dom";

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

// The open dialogs, newest last. Only the newest takes keys and clicks; everything else on the
// page, the shell and older dialogs alike, is inert while it is open.
const open = [];
let inerted = [];

function applyInert() {
  for (const element of inerted) element.removeAttribute("inert");
  inerted = [];
  const top = open.at(-1);
  if (!top) return;
  for (const element of document.body.children) {
    if (element === top.layer || element.hasAttribute("inert")) continue;
    element.setAttribute("inert", "");
    inerted.push(element);
  }
}

function tabbables(card) {
  return [...card.querySelectorAll(TABBABLE)].filter((e) => !e.closest("[inert]"));
}

// Tab and Shift+Tab go round the newest dialog's controls instead of leaving it.
function onKeyDown(event) {
  const top = open.at(-1);
  if (event.key !== "Tab" || !top) return;
  const list = tabbables(top.card);
  event.preventDefault();
  if (list.length === 0) {
    top.card.focus();
    return;
  }
  const at = list.indexOf(document.activeElement);
  const next = event.shiftKey
    ? at <= 0
      ? list.length - 1
      : at - 1
    : at === -1 || at === list.length - 1
      ? 0
      : at + 1;
  list[next].focus();
}

function push(entry) {
  if (open.length === 0) document.addEventListener("keydown", onKeyDown, true);
  open.push(entry);
  applyInert();
}

function pop(entry) {
  const index = open.indexOf(entry);
  if (index === -1) return;
  open.splice(index, 1);
  if (open.length === 0) document.removeEventListener("keydown", onKeyDown, true);
  applyInert();
  const back = entry.returnTo;
  if (back?.isConnected && !back.closest("[inert]")) back.focus();
}

// A card over the dimmed window that owns the keyboard while it is open: focus moves into it,
// Tab stays inside, the page behind takes no click or key, and focus goes back where it was when
// it closes. It ends only through its own buttons: no Escape, no click outside.
export default function Modal({ labelledBy, className = "", children }) {
  const layerRef = useRef(null);
  const cardRef = useRef(null);

  useLayoutEffect(() => {
    const entry = {
      layer: layerRef.current,
      card: cardRef.current,
      returnTo: document.activeElement,
    };
    push(entry);
    if (!entry.card.contains(document.activeElement)) entry.card.focus();
    return () => pop(entry);
  }, []);

  return createPortal(
    <div
      ref={layerRef}
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6"
    >
      <div
        ref={cardRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        className={`w-full rounded-xl border bg-white text-neutral-900 shadow-2xl outline-none dark:bg-neutral-900 dark:text-neutral-100 ${className}`.trim()}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
