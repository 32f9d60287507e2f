import InfoTip from "../shell/InfoTip.jsx";
import { BODY_ROW_CLASSES } from "../shell/tableRows.js";
import { profitLossAmount, profitLossShare } from "./dashboardText.js";

function amountClasses(line) {
  if (line.emphasis === "total") {
    const tone =
      line.amount >= 0 ? "text-green-700 dark:text-green-400" : "text-red-600 dark:text-red-400";
    return `text-lg font-semibold ${tone}`;
  }
  if (line.deduct) return "text-neutral-500 dark:text-neutral-400";
  return "text-neutral-900 dark:text-neutral-100";
}

export function ProfitLossTable({ lines, basis }) {
  const withShare = typeof basis === "number" && basis > 0;
  return (
    <table className="w-full text-sm">
      <tbody>
        {lines.map((line) => {
          const emphasised = Boolean(line.emphasis);
          const cellSpace = emphasised ? "pt-3 pb-2" : "py-2";
          return (
            <tr
              key={line.label}
              className={
                emphasised
                  ? "border-t border-neutral-300 dark:border-neutral-700"
                  : BODY_ROW_CLASSES
              }
            >
              <td className={`px-3 ${cellSpace} ${emphasised ? "font-semibold" : ""}`}>
                <span className="inline-flex items-center gap-1.5">
                  <span>{line.deduct ? `less ${line.label}` : line.label}</span>
                  {line.hint && (
                    <InfoTip text={line.hint} label={`About ${line.label.toLowerCase()}`} />
                  )}
                </span>
              </td>
              {withShare && (
                <td
                  className={`px-3 ${cellSpace} text-right text-neutral-500 tabular-nums dark:text-neutral-400`}
                >
                  {profitLossShare(line, basis)}
                </td>
              )}
              <td
                className={`px-3 ${cellSpace} text-right whitespace-nowrap tabular-nums ${amountClasses(line)}`}
              >
                {profitLossAmount(line)}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
