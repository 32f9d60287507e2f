// Values by key, read one key at a time: a change to one key wakes only the readers of that key
// and those of the whole (a count kept over every value, for instance), so typing into one row of
// a long list draws that row and its totals, not the list.

export function createKeyedStore(entries = [], { counts } = {}) {
  const values = new Map(entries);
  const keyListeners = new Map();
  const listeners = new Set();
  let counted = 0;
  if (counts) for (const value of values.values()) if (counts(value)) counted += 1;

  function set(key, value) {
    const before = values.get(key);
    if (Object.is(before, value) && values.has(key)) return;
    if (value === undefined) values.delete(key);
    else values.set(key, value);
    if (counts)
      counted +=
        Number(value !== undefined && counts(value)) -
        Number(before !== undefined && counts(before));
    for (const listener of keyListeners.get(key) ?? []) listener();
    for (const listener of listeners) listener();
  }

  return {
    get: (key) => values.get(key),
    set,
    // How many values `counts` holds true of, kept as values change.
    counted: () => counted,
    subscribeKey(key, listener) {
      let set = keyListeners.get(key);
      if (!set) keyListeners.set(key, (set = new Set()));
      set.add(listener);
      return () => {
        set.delete(listener);
        if (set.size === 0) keyListeners.delete(key);
      };
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
