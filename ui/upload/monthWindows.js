// Month windows: the dates a seller exports from the seller portal for one month of orders, and
// the warnings that compare the dates found in the uploaded files with that window.
// Everything here works on local calendar dates; times of day play no part.

export const SHORT_MONTHS = [
  "Jan",
  "Feb",
  "Mar",
  "Apr",
  "May",
  "Jun",
  "Jul",
  "Aug",
  "Sep",
  "Oct",
  "Nov",
  "Dec",
];
export const LONG_MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

// Money for a month's orders keeps arriving until this day of the following month.
const SETTLE_DAY = 20;
const TOLERANCE_DAYS = 2;
const MS_PER_DAY = 86_400_000;

const pad2 = (n) => String(n).padStart(2, "0");

const localDay = (year, monthIndex, day) => new Date(year, monthIndex, day);

const dateOnly = (date) => localDay(date.getFullYear(), date.getMonth(), date.getDate());

// MM/DD/YYYY, the form the seller portal's date fields take.
export function portalDate(date) {
  return `${pad2(date.getMonth() + 1)}/${pad2(date.getDate())}/${date.getFullYear()}`;
}

// "1 Aug 2026"
export function shortDate(date) {
  return `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

// Reads "YYYY-MM-DD" (a preview date) or "MM/DD/YYYY" (a portal date) as local midnight.
function readLocalDate(text) {
  if (typeof text !== "string") return null;
  let m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (m) return localDay(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(text);
  if (m) return localDay(Number(m[3]), Number(m[1]) - 1, Number(m[2]));
  return null;
}

// Calendar days from a to b (negative when b is earlier); a 23- or 25-hour day still counts as one.
export function dayDifference(a, b) {
  const from = a instanceof Date ? a : readLocalDate(a);
  const to = b instanceof Date ? b : readLocalDate(b);
  return Math.round((to.getTime() - from.getTime()) / MS_PER_DAY);
}

export function monthWindow(year, monthIndex, today) {
  const todayDate = dateOnly(today);
  const first = localDay(year, monthIndex, 1);
  const last = localDay(year, monthIndex + 1, 0);
  const settleDay = localDay(year, monthIndex + 1, SETTLE_DAY);
  const settled = todayDate.getTime() >= settleDay.getTime();
  const transactionsTo = settled ? settleDay : todayDate;
  return {
    key: `${year}-${monthIndex}`,
    label: `${LONG_MONTHS[monthIndex]} ${year}`,
    monthName: LONG_MONTHS[monthIndex],
    settled,
    settlesOn: shortDate(settleDay),
    orders: { from: portalDate(first), to: portalDate(last) },
    transactions: { from: portalDate(first), to: portalDate(transactionsTo) },
    transactionFile:
      `${first.getFullYear()}${SHORT_MONTHS[first.getMonth()]}1-` +
      `${transactionsTo.getFullYear()}${SHORT_MONTHS[transactionsTo.getMonth()]}${transactionsTo.getDate()}` +
      "CustomUnifiedTransaction.csv",
  };
}

// The `count` calendar months before today's month, the most recent first.
export function recentMonths(today, count = 12) {
  const windows = [];
  for (let back = 1; back <= count; back++) {
    const first = localDay(today.getFullYear(), today.getMonth() - back, 1);
    windows.push(monthWindow(first.getFullYear(), first.getMonth(), today));
  }
  return windows;
}

export function defaultMonth(windows) {
  return windows.find((w) => w.settled) ?? windows[0];
}

export function windowForMonth(monthKey, today) {
  const [year, month] = String(monthKey).split("-").map(Number);
  return monthWindow(year, month - 1, today);
}

// "2026-7" (months counted from 0) -> "2026-08"
export function monthOfWindow(windowKey) {
  const [year, monthIndex] = String(windowKey).split("-").map(Number);
  return `${year}-${pad2(monthIndex + 1)}`;
}

const shortOf = (text) => shortDate(readLocalDate(text));

const hasDates = (preview) => Boolean(preview && preview.firstDate && preview.lastDate);

function ordersWarning(ordersPreview, selectedWindow, today) {
  if (!hasDates(ordersPreview) || ordersPreview.month) return null;
  const month = ordersPreview.busiestMonth || monthOfWindow(selectedWindow.key);
  const w1 = windowForMonth(month, today);
  return {
    slot: "orders",
    title: "This orders report covers more than one month",
    detail:
      `It runs from ${shortOf(ordersPreview.firstDate)} to ${shortOf(ordersPreview.lastDate)}. ` +
      "Zentally works out one calendar month at a time, so a report that mixes two months gives a " +
      `profit that belongs to neither. Export ${w1.monthName} on its own:`,
    fix: w1.orders,
  };
}

function transactionsWarning(ordersPreview, transactionsPreview, selectedWindow, today) {
  if (!hasDates(transactionsPreview)) return null;
  const month =
    ordersPreview?.month || ordersPreview?.busiestMonth || monthOfWindow(selectedWindow.key);
  const w = windowForMonth(month, today);
  const start = w.transactions.from;
  const end = w.transactions.to;
  const first = transactionsPreview.firstDate;
  const last = transactionsPreview.lastDate;
  const name = w.monthName;
  const warning = (title, detail) => ({ slot: "transactions", title, detail, fix: w.transactions });

  if (dayDifference(last, start) > TOLERANCE_DAYS || dayDifference(end, first) > TOLERANCE_DAYS) {
    return warning(
      `This transaction report is for a different month, not ${name}`,
      `It runs from ${shortOf(first)} to ${shortOf(last)}, which misses ${name}'s orders, so they ` +
        `would all look unpaid. Export ${name}'s with these dates:`,
    );
  }
  const endsEarly = dayDifference(last, end) > TOLERANCE_DAYS;
  if (dayDifference(start, first) > TOLERANCE_DAYS) {
    return warning(
      "This transaction report starts too late",
      `It starts on ${shortOf(first)}, after ${name} began, so the money for ${name}'s earliest ` +
        "orders is missing and profit will read low." +
        (endsEarly ? ` It also ends too early, on ${shortOf(last)}.` : "") +
        " Export it again with these dates:",
    );
  }
  if (endsEarly) {
    return warning(
      "This transaction report ends too early",
      `It ends on ${shortOf(last)}. Amazon hadn't paid for ${name}'s last orders by then, so they ` +
        "look unpaid and profit will read low. Export it again with these dates:",
    );
  }
  return null;
}

// At most one warning per slot, the orders warning first. Either preview may be absent.
export function checkReportDates(ordersPreview, transactionsPreview, selectedWindow, today) {
  return [
    ordersWarning(ordersPreview, selectedWindow, today),
    transactionsWarning(ordersPreview, transactionsPreview, selectedWindow, today),
  ].filter(Boolean);
}
