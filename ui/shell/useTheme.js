import { useEffect, useState } from "react";
import { THEME_KEY, initialDark } from "./session.js";

function systemPrefersDark() {
  return typeof window.matchMedia === "function"
    ? window.matchMedia("(prefers-color-scheme: dark)").matches
    : false;
}

// Once stored, the seller's choice wins over later changes of the system setting.
export function useTheme() {
  const [dark, setDark] = useState(() =>
    initialDark(localStorage.getItem(THEME_KEY), systemPrefersDark()),
  );
  useEffect(() => {
    document.documentElement.classList.toggle("dark", dark);
    localStorage.setItem(THEME_KEY, dark ? "dark" : "light");
  }, [dark]);
  return [dark, setDark];
}
