import { useCallback, useSyncExternalStore } from "react";

// The value of one key of a keyed store; the component draws again only when that key changes.
export function useKeyedValue(store, key) {
  const subscribe = useCallback((listener) => store.subscribeKey(key, listener), [store, key]);
  const read = useCallback(() => store.get(key), [store, key]);
  return useSyncExternalStore(subscribe, read, read);
}

// A figure of the whole store (its count, or one that `read` works out from it), drawn again only
// when the figure changes.
export function useStoreFigure(store, read) {
  const subscribe = useCallback((listener) => store.subscribe(listener), [store]);
  return useSyncExternalStore(subscribe, read, read);
}
