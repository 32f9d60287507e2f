import InfoTip from "./InfoTip.jsx";

// `padding` matches the column's cells, so that a tight table does not spend width on its header;
// `className` adds the column's layout classes, such as a least width.
export default function HeaderCell({
  children,
  align = "left",
  info,
  padding = "px-3",
  className = "",
}) {
  const alignment = align === "right" ? "text-right" : "text-left";
  return (
    <th
      scope="col"
      className={`${padding} py-2 font-normal whitespace-nowrap ${alignment} ${className}`.trim()}
    >
      <span className="inline-flex items-center gap-1">
        <span>{children}</span>
        {info && (
          <InfoTip text={info} label={`More information about ${String(children).toLowerCase()}`} />
        )}
      </span>
    </th>
  );
}
