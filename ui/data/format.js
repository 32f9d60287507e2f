// Money, date and month texts shared by every view, and the text of a failure.

const MINUS = "\u2212";
const RUPEE = "\u20b9";

const wholeRupees = new Intl.NumberFormat("en-IN", {
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
  roundingMode: "halfExpand",
});
const rupeesAndPaise = new Intl.NumberFormat("en-IN", {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
  roundingMode: "halfExpand",
});

// Moves the decimal point of a number as it is written (its shortest decimal form), which is
// exact where multiplying by a power of ten is not.
function shifted(value, places) {
  const [mantissa, exponent = "0"] = String(value).split("e");
  return Number(`${mantissa}e${Number(exponent) + places}`);
}

// Rounds to `decimals` places, half away from zero, on the number as it is written: 2.675 gives
// 2.68, although the nearest binary value lies just below it. Every figure the page shows or
// exports rounds this way, so the screen and the CSV agree to the paisa.
export function roundHalfAway(value, decimals) {
  if (!Number.isFinite(value)) return value;
  const rounded = shifted(Math.round(shifted(Math.abs(value), decimals)), -decimals);
  return value < 0 ? -rounded : rounded;
}

// An amount that is not a finite number (null in the report record) shows as zero rupees.
function money(amount, format, decimals) {
  const value = Number.isFinite(amount) ? amount : 0;
  const sign = value < 0 ? MINUS : "";
  return `${sign}${RUPEE}${format.format(Math.abs(roundHalfAway(value, decimals)))}`;
}

const wholeCount = new Intl.NumberFormat("en-IN");

// A count with Indian digit grouping (1,23,456).
export function formatCount(n) {
  return wholeCount.format(n);
}

export function formatRupees(amount) {
  return money(amount, wholeRupees, 0);
}

export function formatRupeesPaise(amount) {
  return money(amount, rupeesAndPaise, 2);
}

const dayMonthYear = new Intl.DateTimeFormat("en-IN", {
  day: "numeric",
  month: "short",
  year: "numeric",
  timeZone: "UTC",
});
const dayMonth = new Intl.DateTimeFormat("en-IN", {
  day: "numeric",
  month: "short",
  timeZone: "UTC",
});
const monthYear = new Intl.DateTimeFormat("en-IN", {
  month: "long",
  year: "numeric",
  timeZone: "UTC",
});

// ISO date-only forms, which the standard parser reads as midnight UTC.
const DATE_ONLY = /^(\d{4}|[+-]\d{6})(-\d{2}(-\d{2})?)?$/;

// The calendar day a text names, as a UTC timestamp of that day's midnight, or null when the
// standard parser does not read it. A date alone keeps its own calendar parts, so no time zone
// shows the day before; a date-time is the local day of its instant.
function calendarDay(text) {
  const instant = Date.parse(text);
  if (Number.isNaN(instant)) return null;
  if (typeof text === "string" && DATE_ONLY.test(text)) return instant;
  const local = new Date(instant);
  return Date.UTC(local.getFullYear(), local.getMonth(), local.getDate());
}

function yearOf(day) {
  return new Date(day).getUTCFullYear();
}

export function formatDate(text) {
  const day = calendarDay(text);
  return day === null ? text : dayMonthYear.format(day);
}

const WHOLE_NUMBER = /^\d+$/;

export function formatMonth(key) {
  if (typeof key !== "string") return key;
  const parts = key.split("-");
  const year = parts[0];
  const month = parts.length > 1 ? parts[1] : "1";
  if (!WHOLE_NUMBER.test(year) || !WHOLE_NUMBER.test(month)) return key;
  const first = new Date(Number(year), Number(month) - 1, 1);
  return monthYear.format(Date.UTC(first.getFullYear(), first.getMonth(), 1));
}

export function formatDateRange(range) {
  const start = range?.start;
  const end = range?.end;
  if (!start || !end) return "\u2014";
  const from = calendarDay(start);
  const to = calendarDay(end);
  if (from === null || to === null) return `${start} \u2192 ${end}`;
  const startText = yearOf(from) === yearOf(to) ? dayMonth.format(from) : dayMonthYear.format(from);
  return `${startText} \u2192 ${dayMonthYear.format(to)}`;
}

export function fileBaseName(path) {
  return String(path).split(/[\\/]/).pop();
}

export function errorText(failure) {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
