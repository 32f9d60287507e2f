// Where a tooltip stands against the window: centred under its button, kept 12 px from both
// window edges, and moved above the button when there is no room below.

const EDGE = 12;
const GAP = 8;
const MAX_WIDTH = 288;
const UNMEASURED_HEIGHT = 80;

export function tooltipWidth(viewport) {
  return viewport ? Math.min(MAX_WIDTH, viewport.width - 2 * EDGE) : MAX_WIDTH;
}

// `button` is the button's client rectangle, `height` the tooltip's rendered height (null when
// it could not be measured), `viewport` the window's inner size (null when there is no window).
export function tooltipPlacement(button, height, viewport) {
  const width = tooltipWidth(viewport);
  const windowWidth = viewport ? viewport.width : Infinity;
  const windowHeight = viewport ? viewport.height : Infinity;
  const tipHeight = height ?? UNMEASURED_HEIGHT;

  const centred = button.left + button.width / 2 - width / 2;
  const left = Math.max(EDGE, Math.min(centred, windowWidth - width - EDGE));

  const below = button.bottom + GAP;
  const above = button.top - GAP - tipHeight;
  const top = below + tipHeight > windowHeight && above > 0 ? above : below;
  return { left, top, width };
}
