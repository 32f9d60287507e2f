import InfoTip from "./InfoTip.jsx";

export default function HeaderCell({ children, align = "left", info }) {
  const alignment = align === "right" ? "text-right" : "text-left";
  return (
    <th scope="col" className={`px-3 py-2 font-normal whitespace-nowrap ${alignment}`}>
      <span className="inline-flex items-center gap-1">
        <span>{children}</span>
        {info && <InfoTip text={info} />}
      </span>
    </th>
  );
}
