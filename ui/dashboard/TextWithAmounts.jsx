// A text whose amounts stay whole: the line may break between words, never inside "−₹57,196.91".
const AMOUNT = /(\u2212?\u20b9[\d,]+(?:\.\d+)?)/u;

export function TextWithAmounts({ text }) {
  return String(text)
    .split(AMOUNT)
    .map((part, index) =>
      index % 2 === 1 ? (
        <span key={index} className="whitespace-nowrap">
          {part}
        </span>
      ) : (
        part
      ),
    );
}
