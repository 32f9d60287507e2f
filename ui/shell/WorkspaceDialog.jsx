import { useEffect, useRef, useState } from "react";
import { Building2, X } from "lucide-react";
import { addWorkspace, updateWorkspace } from "../data/database.js";
import { errorText } from "../data/format.js";
import { normaliseGstinInput, validateGstin } from "./gstin.js";
import { PrimaryButton, SecondaryButton } from "./Buttons.jsx";
import Modal from "./Modal.jsx";

const FIELD_CLASSES =
  "mt-1 w-full rounded-md border border-neutral-300 bg-white px-3 py-2 text-sm outline-none focus:border-[var(--bar)] dark:border-neutral-700 dark:bg-neutral-950";

function GstinNote({ gstin }) {
  if (gstin.trim() === "") {
    return (
      <p className="mt-1 text-xs text-neutral-500 dark:text-neutral-400">
        Keeps two seller accounts from being confused for each other. It stays on this computer.
      </p>
    );
  }
  const check = validateGstin(gstin);
  return check.valid ? (
    <p className="mt-1 text-xs text-green-700 dark:text-green-400">{check.state}</p>
  ) : (
    <p className="mt-1 text-xs text-amber-700 dark:text-amber-400">{check.error}</p>
  );
}

export default function WorkspaceDialog({ editing, onClose, onSaved }) {
  const [name, setName] = useState(editing?.name ?? "");
  const [gstin, setGstin] = useState(editing?.gstin ?? "");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const nameRef = useRef(null);

  useEffect(() => nameRef.current?.focus(), []);

  async function save() {
    const trimmed = name.trim();
    if (trimmed === "") {
      setError("Give this seller account a name.");
      return;
    }
    const check = validateGstin(gstin);
    const hasGstin = gstin.trim() !== "";
    if (hasGstin && !check.valid) {
      setError(check.error);
      return;
    }
    setSaving(true);
    setError("");
    const stored = hasGstin ? check.normalized : null;
    try {
      if (editing) {
        await updateWorkspace(editing.id, trimmed, stored);
        await onSaved(editing.id);
      } else {
        const id = await addWorkspace(trimmed, stored);
        await onSaved(id);
      }
    } catch (failure) {
      setError(errorText(failure));
      setSaving(false);
    }
  }

  return (
    <Modal labelledBy="ws-title" className="max-w-md border-neutral-200 dark:border-neutral-800">
      <div className="flex items-center gap-2 border-b border-neutral-200 px-5 py-4 dark:border-neutral-800">
        <Building2 size={18} className="text-[var(--bar)]" aria-hidden="true" />
        <h2 id="ws-title" className="flex-1 text-base font-semibold">
          {editing ? "Edit seller account" : "Add a seller account"}
        </h2>
        <button
          type="button"
          aria-label="Close"
          onClick={onClose}
          className="rounded p-1 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
        >
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="space-y-4 px-5 py-4">
        <div>
          <label htmlFor="ws-name" className="text-sm font-medium">
            Name
          </label>
          <input
            id="ws-name"
            ref={nameRef}
            type="text"
            value={name}
            onChange={(e) => {
              setName(e.target.value);
              setError("");
            }}
            placeholder="e.g. Tarnavi Traders"
            className={FIELD_CLASSES}
          />
          <p className="mt-1 text-xs text-neutral-500 dark:text-neutral-400">
            Whatever you call this business. Only you ever see it.
          </p>
        </div>
        <div>
          <label htmlFor="ws-gstin" className="text-sm font-medium">
            GSTIN{" "}
            <span className="font-normal text-neutral-500 dark:text-neutral-400">— optional</span>
          </label>
          <input
            id="ws-gstin"
            type="text"
            value={gstin}
            onChange={(e) => {
              setGstin(normaliseGstinInput(e.target.value));
              setError("");
            }}
            spellCheck={false}
            autoComplete="off"
            placeholder="24ABKXT4821Q1ZK"
            className={`${FIELD_CLASSES} font-mono`}
          />
          <GstinNote gstin={gstin} />
        </div>
        {error && (
          <p
            role="alert"
            className="rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-900 dark:bg-red-950 dark:text-red-300"
          >
            {error}
          </p>
        )}
      </div>
      <div className="flex justify-end gap-2 border-t border-neutral-200 px-5 py-3 dark:border-neutral-800">
        <SecondaryButton onClick={onClose}>Cancel</SecondaryButton>
        <PrimaryButton onClick={save} disabled={saving} className={saving ? "opacity-60" : ""}>
          {editing ? "Save" : "Add account"}
        </PrimaryButton>
      </div>
    </Modal>
  );
}
