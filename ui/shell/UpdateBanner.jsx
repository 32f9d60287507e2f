import { useCallback, useEffect, useRef, useState } from "react";
import { AlertTriangle, Download, ExternalLink, X } from "lucide-react";
import { errorText } from "../data/format.js";
import Modal from "./Modal.jsx";
import {
  CHECK_INTERVAL_MS,
  bannerForm,
  checkDue,
  checkForUpdate,
  downloadPercent,
  installUpdate,
  openWebsite,
  statusLine,
  stripTexts,
} from "./updates.js";

function CriticalModal({ offer, status, failed, installing, onInstall, onSetAside }) {
  return (
    <Modal labelledBy="update-title" className="max-w-lg border-amber-400 dark:border-amber-600">
      <div className="px-6 pt-6 pb-4">
        <div className="flex items-start gap-3">
          <AlertTriangle size={22} className="mt-0.5 shrink-0 text-amber-600" aria-hidden="true" />
          <h2 id="update-title" className="text-lg font-semibold">
            Your figures may be wrong on this version
          </h2>
        </div>
        <p className="mt-3 text-sm text-neutral-700 dark:text-neutral-300">
          Version {offer.newVersion} changes how profit is worked out. Anything you calculated on
          version {offer.currentVersion} — including anything you have already filed — could be
          wrong until you update and run the month again.
        </p>
        <p className="mt-4 text-xs font-medium tracking-wide text-neutral-500 uppercase dark:text-neutral-400">
          What changed
        </p>
        <p className="mt-1 max-h-48 overflow-y-auto text-sm whitespace-pre-line text-neutral-700 dark:text-neutral-300">
          {offer.notes ||
            "No detail was published with this release. Check the website, or ask support what changed before relying on figures from this version."}
        </p>
        {status && (
          <p
            className={`mt-3 text-sm ${failed ? "text-red-700 dark:text-red-400" : "text-neutral-600 dark:text-neutral-400"}`}
          >
            {status}
          </p>
        )}
        {failed && (
          <button
            type="button"
            onClick={() => openWebsite()}
            className="mt-2 inline-flex items-center gap-1 text-sm underline"
          >
            Download it from the website instead
            <ExternalLink size={13} aria-hidden="true" />
          </button>
        )}
      </div>
      <div className="flex justify-end gap-2 border-t border-neutral-200 px-6 py-3 dark:border-neutral-800">
        {!installing && (
          <button
            type="button"
            onClick={onSetAside}
            className="rounded-md px-3 py-1.5 text-sm text-neutral-600 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
          >
            Continue on {offer.currentVersion}
          </button>
        )}
        <button
          type="button"
          onClick={onInstall}
          disabled={installing}
          className="rounded-md bg-amber-700 px-3 py-1.5 text-sm font-medium text-white hover:bg-amber-800 disabled:opacity-60"
        >
          {installing ? "Updating…" : "Update and restart"}
        </button>
      </div>
    </Modal>
  );
}

function Strip({ offer, status, failed, installing, onInstall, onDismiss }) {
  const critical = offer.severity === "critical";
  const { headline, detail } = stripTexts(offer, status);
  const Icon = critical ? AlertTriangle : Download;
  return (
    <div
      className={`flex items-center gap-3 border-b px-6 py-2.5 text-sm ${
        critical
          ? "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
          : "border-neutral-200 bg-neutral-100 text-neutral-800 dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
      }`}
    >
      <Icon size={16} className="shrink-0" aria-hidden="true" />
      <p className="min-w-0 flex-1">
        <span className="font-medium">{headline}</span> <span className="opacity-75">{detail}</span>
      </p>
      {!installing && (
        <div className="flex shrink-0 items-center gap-2">
          {failed && (
            <button type="button" onClick={() => openWebsite()} className="underline">
              Get it from the website
            </button>
          )}
          <button
            type="button"
            onClick={onInstall}
            className={`rounded-md px-2.5 py-1 text-xs font-medium text-white ${
              critical
                ? "bg-amber-700 hover:bg-amber-800"
                : "bg-neutral-900 hover:opacity-90 dark:bg-neutral-100 dark:text-neutral-900"
            }`}
          >
            Install and restart
          </button>
          {!critical && (
            <button
              type="button"
              title="Not now"
              aria-label="Not now"
              onClick={onDismiss}
              className="rounded p-1 hover:bg-neutral-200 dark:hover:bg-neutral-800"
            >
              <X size={14} aria-hidden="true" />
            </button>
          )}
        </div>
      )}
    </div>
  );
}

export default function UpdateBanner() {
  const [offer, setOffer] = useState(null);
  const [dismissed, setDismissed] = useState(null);
  const [setAside, setSetAside] = useState(null);
  const [installing, setInstalling] = useState(false);
  const [percent, setPercent] = useState(null);
  const [installError, setInstallError] = useState("");
  const installingRef = useRef(false);
  const lastStartRef = useRef(0);
  const mountedRef = useRef(false);

  const check = useCallback(async (forced) => {
    const now = Date.now();
    if (
      !checkDue({ now, lastStart: lastStartRef.current, forced, installing: installingRef.current })
    )
      return;
    lastStartRef.current = now;
    const answer = await checkForUpdate();
    if (mountedRef.current && answer !== null) setOffer(answer);
  }, []);

  useEffect(() => {
    mountedRef.current = true;
    check(true);
    const timer = setInterval(() => check(false), CHECK_INTERVAL_MS);
    const onFocus = () => check(false);
    window.addEventListener("focus", onFocus);
    return () => {
      mountedRef.current = false;
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [check]);

  async function install() {
    installingRef.current = true;
    setInstalling(true);
    setInstallError("");
    setPercent(null);
    try {
      await installUpdate(offer.update, (received, total) => {
        if (mountedRef.current) setPercent(downloadPercent(received, total));
      });
    } catch (failure) {
      installingRef.current = false;
      if (!mountedRef.current) return;
      setInstallError(errorText(failure));
      setInstalling(false);
    }
  }

  const form = bannerForm(offer, dismissed, setAside);
  if (form === "none") return null;
  const status = statusLine({ installError, installing, percent });
  const failed = installError !== "";
  if (form === "modal") {
    return (
      <CriticalModal
        offer={offer}
        status={status}
        failed={failed}
        installing={installing}
        onInstall={install}
        onSetAside={() => setSetAside(offer.newVersion)}
      />
    );
  }
  return (
    <Strip
      offer={offer}
      status={status}
      failed={failed}
      installing={installing}
      onInstall={install}
      onDismiss={() => setDismissed(offer.newVersion)}
    />
  );
}
