(() => {
  if (window.__ZENTALLY__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.zentally;
  const callbacks = new Map();
  // Each page numbers its callbacks from a random start, so that a message still on its way to a
  // page that is gone (a channel of a command it started) finds no callback on the next one.
  let nextCallback = (crypto.getRandomValues(new Uint32Array(1))[0] % 0x100000) * 0x100000 + 1;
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
  // The program keeps the text of its own large answers a while, so that the page can send such
  // a value back by its ticket instead of writing it out again. Answered values are never changed
  // in the page, so the kept text stays the value's JSON.
  const tickets = new WeakMap();
  const GONE = "The call refers to an answer that the program no longer keeps.";
  let references = null;
  class AnswerJson {
    constructor(value) {
      this.value = value;
    }
    toJSON() {
      const ticket = tickets.get(this.value);
      if (references !== null && ticket !== undefined) {
        references.push(ticket);
        return { __ANSWER__: references.length - 1 };
      }
      return new Verbatim(JSON.stringify(this.value)).toJSON();
    }
  }
  // Resolves once the page has drawn a frame (or at the latest after a tenth of a second, since
  // a hidden page draws none).
  const afterFrame = () =>
    new Promise((resolve) => {
      if (typeof requestAnimationFrame !== "function") return resolve();
      const done = () => {
        clearTimeout(timer);
        resolve();
      };
      const timer = setTimeout(done, 100);
      requestAnimationFrame(done);
    });
  // A large answer comes as [text], or [text, ticket] when the program keeps it. Reading it holds
  // the page for a while, as did its way here; a frame in between keeps the window from standing
  // still for both.
  const answered = async (answer) => {
    if (typeof answer === "string") return JSON.parse(answer);
    await afterFrame();
    const value = JSON.parse(answer[0]);
    if (answer.length > 1 && typeof value === "object" && value !== null) {
      tickets.set(value, answer[1]);
    }
    return value;
  };
  const send = (cmd, args, byReference) => {
    let text;
    let referred = false;
    verbatims = [];
    references = byReference ? [] : null;
    try {
      text = JSON.stringify({ cmd, args });
      referred = references !== null && references.length > 0;
      if (referred) {
        text = text.slice(0, -1) + ',"answers":' + JSON.stringify(references) + "}";
      }
      if (verbatims.length > 0) text += "\n" + verbatims[0];
    } catch (e) {
      return Promise.reject(messageOf(e));
    } finally {
      verbatims = null;
      references = null;
    }
    return port.postMessage(text).then(answered, (e) => {
      const message = messageOf(e);
      return referred && message === GONE ? send(cmd, args, false) : Promise.reject(message);
    });
  };
  const api = {
    invoke(cmd, args = {}) {
      if (!port) return Promise.reject("The program's bridge is unavailable.");
      return send(cmd, args, true);
    },
    verbatim(text) {
      return new Verbatim(text);
    },
    json(value) {
      return new AnswerJson(value);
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
