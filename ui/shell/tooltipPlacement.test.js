import { expect, test } from "vitest";
import { tooltipPlacement } from "./tooltipPlacement.js";

const button = (left, top, size = 14) => ({
  left,
  top,
  width: size,
  height: size,
  right: left + size,
  bottom: top + size,
});
const win = (width, height) => ({ width, height });

test.each([
  [
    "centred below a button in the middle",
    button(500, 300),
    60,
    win(1440, 900),
    { left: 363, top: 322, width: 288 },
  ],
  [
    "near the bottom it opens above",
    button(500, 850),
    60,
    win(1440, 900),
    { left: 363, top: 782, width: 288 },
  ],
  [
    "near the bottom without room above it stays below",
    button(500, 50),
    60,
    win(1440, 100),
    { left: 363, top: 72, width: 288 },
  ],
  [
    "exactly fitting below stays below",
    button(500, 818),
    60,
    win(1440, 900),
    { left: 363, top: 840, width: 288 },
  ],
  [
    "near the right edge it keeps 12 px",
    button(1420, 300),
    60,
    win(1440, 900),
    { left: 1140, top: 322, width: 288 },
  ],
  [
    "near the left edge it keeps 12 px",
    button(4, 300),
    60,
    win(1440, 900),
    { left: 12, top: 322, width: 288 },
  ],
  [
    "a window narrower than 312 px",
    button(150, 300),
    60,
    win(300, 900),
    { left: 12, top: 322, width: 276 },
  ],
  [
    "an unmeasured tooltip counts as 80 px high",
    button(500, 830),
    null,
    win(1440, 900),
    { left: 363, top: 742, width: 288 },
  ],
  ["no window", button(500, 300), null, null, { left: 363, top: 322, width: 288 }],
])("%s", (_name, rect, height, viewport, expected) => {
  expect(tooltipPlacement(rect, height, viewport)).toEqual(expected);
});
