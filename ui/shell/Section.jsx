import InfoTip from "./InfoTip.jsx";

export default function Section({ title, info, action, children }) {
  return (
    <section className="mt-8 border-t border-neutral-200 pt-5 dark:border-neutral-800">
      <div className="mb-3 flex items-center gap-2">
        <h2 className="text-[15px] text-neutral-500 dark:text-neutral-400">{title}</h2>
        {info && <InfoTip text={info} label={`About ${String(title).toLowerCase()}`} />}
        {action && <div className="ml-auto">{action}</div>}
      </div>
      {children}
    </section>
  );
}
