(() => {
  if (window.__ZENTALLY__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.zentally;
  const callbacks = new Map();
  let nextCallback = 1;
  const messageOf = (e) =>
    typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e);
  // A string argument sent unescaped after the request's JSON and a line feed, so that a large
  // text is not written into JSON a second time. One per call; a further one goes as a string.
  let verbatims = null;
  class Verbatim {
    constructor(text) {
      this.text = String(text);
    }
    toJSON() {
      if (verbatims === null || verbatims.length > 0) return this.text;
      verbatims.push(this.text);
      return { __VERBATIM__: 0 };
    }
  }
  const api = {
    invoke(cmd, args = {}) {
      if (!port) return Promise.reject("The program's bridge is unavailable.");
      let text;
      verbatims = [];
      try {
        text = JSON.stringify({ cmd, args });
        if (verbatims.length > 0) text += "\n" + verbatims[0];
      } catch (e) {
        return Promise.reject(messageOf(e));
      } finally {
        verbatims = null;
      }
      return port.postMessage(text).then(
        (answer) => JSON.parse(answer),
        (e) => Promise.reject(messageOf(e)),
      );
    },
    verbatim(text) {
      return new Verbatim(text);
    },
    transformCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      const fn = callbacks.get(id);
      if (fn) fn(data);
    },
    channel(onMessage) {
      return "__CHANNEL__:" + api.transformCallback(onMessage);
    },
    async listen(event, handler) {
      const id = api.transformCallback(handler);
      let eventId;
      try {
        eventId = await api.invoke("plugin:event|listen", { event, handler: id });
      } catch (e) {
        api.unregisterCallback(id);
        throw e;
      }
      return () => {
        api.unregisterCallback(id);
        return api.invoke("plugin:event|unlisten", { event, eventId });
      };
    },
  };
  Object.defineProperty(window, "__ZENTALLY__", { value: Object.freeze(api) });
})();
