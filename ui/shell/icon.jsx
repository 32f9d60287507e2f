import { isValidElement } from "react";

// Icons are passed as lucide components (or as ready elements, which are used as they are).
export function renderIcon(icon, size, className) {
  if (!icon) return null;
  if (isValidElement(icon)) return icon;
  const Icon = icon;
  return <Icon size={size} className={className} aria-hidden="true" />;
}
