import { CirclePlay, ExternalLink } from "lucide-react";
import Disclosure from "../shell/Disclosure.jsx";
import { openLink } from "../data/links.js";
import { VIDEO_URL } from "./site.js";

export const WRITTEN_STEPS = {
  orders: [
    { text: "In Seller Central, open the Menu and choose Orders → Order reports." },
    { text: "Select the All Orders tab." },
    {
      text: "Type of report: Order Date. Event Date: Exact dates — set them to the month you want, e.g. 1 June to 30 June.",
      note: "One report covers a 30-day interval, so export one month at a time.",
    },
    {
      text: "Press Request.",
      note: "Amazon says this can take up to 45 minutes, though it is usually far quicker.",
    },
    {
      text: "When Report Status shows Ready, press Download in the Download Report table.",
      note: "You get a .txt file named as a long number. That is the right file.",
    },
  ],
  transactions: [
    { text: "Open the Menu and choose Finance → Manage payments." },
    { text: "Select the Reports Repository tab." },
    { text: "Account Type: All (Unified Reports). Report Type: Transaction." },
    {
      text: "Reporting Date Range: Custom Date Range. From is the first day of your order month; To is about three weeks after that month ends.",
      note: "For June orders, that is 1 June to roughly 20–25 July. This is the step that matters most — see below.",
    },
    { text: "Press Request Report, then download it once it appears. It is a .csv." },
  ],
};

export function StepList({ steps }) {
  return (
    <ol className="mt-3 space-y-3">
      {steps.map((step, index) => (
        <li key={step.text} className="flex gap-2.5 text-sm">
          <span className="inline-flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-neutral-200 text-[11px] font-medium text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300">
            {index + 1}
          </span>
          <div>
            <p className="text-neutral-800 dark:text-neutral-200">{step.text}</p>
            {step.note && (
              <p className="mt-0.5 text-xs text-neutral-500 dark:text-neutral-400">{step.note}</p>
            )}
          </div>
        </li>
      ))}
    </ol>
  );
}

function StepSection({ title, extension, steps }) {
  return (
    <div>
      <h3 className="text-sm font-medium text-neutral-900 dark:text-neutral-100">
        {title}{" "}
        <span className="font-normal text-neutral-500 dark:text-neutral-400">{extension}</span>
      </h3>
      <StepList steps={steps} />
    </div>
  );
}

export function WrittenSteps() {
  return (
    <Disclosure
      buttonClassName="flex w-full items-center gap-2 text-left"
      chevronClassName={(open) => `shrink-0 transition-transform ${open ? "" : "-rotate-90"}`}
      label={() => (
        <>
          <span className="text-sm font-medium text-neutral-900 dark:text-neutral-100">
            Prefer written steps?
          </span>
          <span className="text-sm text-neutral-500 dark:text-neutral-400">
            Both reports, click by click
          </span>
        </>
      )}
    >
      <div className="grid grid-cols-1 gap-6 md:grid-cols-2">
        <StepSection title="Orders report" extension=".txt" steps={WRITTEN_STEPS.orders} />
        <StepSection
          title="Transaction report"
          extension=".csv"
          steps={WRITTEN_STEPS.transactions}
        />
      </div>
      <div className="mt-5 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200">
        <p className="font-medium">
          Give the transaction report a longer date range than the orders report
        </p>
        <p className="mt-1">
          Amazon pays out around 15 days after delivery, and returns settle later still. A
          transaction report that stops the day your order month ends is missing most of that
          month's money, and your profit will read far lower than it really was. Export orders for
          June, but payments from 1 June to about 20 July.
        </p>
      </div>
      <p className="mt-3 flex items-center gap-1.5 text-xs text-neutral-500 dark:text-neutral-400">
        <ExternalLink size={12} className="shrink-0" aria-hidden="true" />
        Menu names occasionally change. If a step does not match what you see, look for the same
        report name rather than the same menu path.
      </p>
    </Disclosure>
  );
}

export function WatchHowButton() {
  return (
    <button
      type="button"
      onClick={() => openLink(VIDEO_URL)}
      className="inline-flex items-center gap-1.5 rounded-md border border-neutral-300 px-3 py-1.5 text-sm font-medium text-neutral-800 hover:bg-neutral-100 dark:border-neutral-700 dark:text-neutral-200 dark:hover:bg-neutral-800"
    >
      <CirclePlay size={14} aria-hidden="true" />
      Watch how (1:41)
    </button>
  );
}
