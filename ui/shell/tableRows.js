// Row styles that every table of the page shares.
export const HEADER_ROW_CLASSES =
  "border-b border-neutral-200 text-neutral-500 dark:border-neutral-800 dark:text-neutral-400";
export const BODY_ROW_CLASSES = "border-b border-neutral-100 dark:border-neutral-900";
