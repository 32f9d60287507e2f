// The only module that knows how the page reaches the native half. Everything else calls
// `invoke` and `listen`.

// Name of the script-message handler that the desktop shell registers in its web view.
const BRIDGE_NAME = "zentally";

function bridge() {
  if (typeof window === "undefined") return null;
  return window.webkit?.messageHandlers?.[BRIDGE_NAME] ?? null;
}

// True inside the desktop shell, false in a plain browser (or a test without a host).
export function isInApp() {
  return bridge() !== null;
}

// One request to the native side: resolves with its JSON value, rejects with its message text.
async function send(message) {
  const handler = bridge();
  if (handler === null) {
    throw "The desktop program is not available: this page runs outside its window.";
  }
  try {
    return await handler.postMessage(message);
  } catch (failure) {
    throw failure instanceof Error ? failure.message : failure;
  }
}

export function invoke(command, args = {}) {
  return send({ cmd: command, args: args ?? {} });
}

const handlers = new Map();
let nextHandlerId = 1;

// Called by the shell with each event it emits to the page.
function deliver(id, event, payload) {
  const handler = handlers.get(id);
  if (handler) handler({ event, id, payload });
}

function installEventSink() {
  if (typeof window === "undefined") return;
  window.__zentallyEvent ??= deliver;
}

// Subscribes `handler` to a native event; answers a function that ends the subscription.
export async function listen(event, handler) {
  installEventSink();
  const id = nextHandlerId++;
  handlers.set(id, handler);
  try {
    await invoke("plugin:event|listen", { event, handler: id });
  } catch (failure) {
    handlers.delete(id);
    throw failure;
  }
  return async () => {
    if (!handlers.delete(id)) return;
    await invoke("plugin:event|unlisten", { event, eventId: id });
  };
}
