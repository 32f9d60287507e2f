// Values by key, read one key at a time: a change to one key wakes only the readers of that key
// and those of the whole (a count kept over every value, for instance), so typing into one row of
// a long list draws that row and its totals, not the list.

export function createKeyedStore(entries = [], { counts } = {}) {
  const values = new Map(entries);
  const keyListeners = new Map();
  const listeners = new Set();
  const countOf = (value) => (value !== undefined && counts(value) ? 1 : 0);
  let counted = 0;
  if (counts) for (const value of values.values()) counted += countOf(value);

  function set(key, value) {
    const before = values.get(key);
    // An absent key and `undefined` are the same: the key is never stored without a value.
    if (Object.is(before, value)) return;
    if (value === undefined) values.delete(key);
    else values.set(key, value);
    if (counts) counted += countOf(value) - countOf(before);
    for (const listener of keyListeners.get(key) ?? []) listener();
    for (const listener of listeners) listener();
  }

  return {
    get: (key) => values.get(key),
    set,
    // How many values `counts` holds true of, kept as values change.
    counted: () => counted,
    subscribeKey(key, listener) {
      let readers = keyListeners.get(key);
      if (!readers) keyListeners.set(key, (readers = new Set()));
      readers.add(listener);
      return () => {
        readers.delete(listener);
        if (readers.size === 0) keyListeners.delete(key);
      };
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
