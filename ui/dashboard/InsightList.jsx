import { CircleCheck, Info, TriangleAlert } from "lucide-react";
import InfoTip from "../shell/InfoTip.jsx";
import { TextWithAmounts } from "./TextWithAmounts.jsx";

const SEVERITY_ICONS = {
  critical: { Icon: TriangleAlert, className: "text-red-600 dark:text-red-400" },
  warning: { Icon: Info, className: "text-amber-600 dark:text-amber-400" },
  good: { Icon: CircleCheck, className: "text-green-600 dark:text-green-400" },
};

export function InsightList({ insights }) {
  if (!insights || insights.length === 0) return null;
  return (
    <ul className="space-y-2.5">
      {insights.map((insight) => {
        const { Icon, className } = SEVERITY_ICONS[insight.severity] ?? SEVERITY_ICONS.warning;
        const critical = insight.severity === "critical";
        return (
          <li
            key={insight.id}
            data-severity={insight.severity}
            className="flex items-start gap-2.5 text-sm"
          >
            <Icon size={16} className={`mt-0.5 shrink-0 ${className}`} aria-hidden="true" />
            <div className="min-w-0">
              <p className="flex items-center gap-1.5">
                <span className="font-medium text-neutral-900 dark:text-neutral-100">
                  <TextWithAmounts text={insight.title} />
                </span>
                {!critical && insight.detail && (
                  <InfoTip text={insight.detail} label={`About: ${insight.title}`} />
                )}
              </p>
              {critical && insight.detail && (
                <p className="mt-0.5 text-neutral-500 dark:text-neutral-400">
                  <TextWithAmounts text={insight.detail} />
                </p>
              )}
            </div>
          </li>
        );
      })}
    </ul>
  );
}
