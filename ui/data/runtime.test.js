import { readFileSync } from "node:fs";
import { expect, test } from "vitest";

// The bridge's runtime script, installed in a stand-in window whose message port answers the
// n-th message with `reply(text, n)`.
const source = readFileSync(new URL("../../platform/runtime.js", import.meta.url), "utf8");

function runtime(reply) {
  const sent = [];
  const port = {
    postMessage(text) {
      sent.push(text);
      return reply(text, sent.length);
    },
  };
  const window = { webkit: { messageHandlers: { zentally: port } } };
  new Function("window", source)(window);
  return { api: window.__ZENTALLY__, sent };
}

const GONE = "The call refers to an answer that the program no longer keeps.";

test("a large answer goes back by its ticket, and is written out once the program lets it go", async () => {
  const report = { skuBreakdown: [{ sku: 'A"1' }] };
  const replies = [[JSON.stringify(report), "t1"], "[1,1]", GONE, "[1,2]", "oops"];
  const { api, sent } = runtime((text, n) =>
    replies[n - 1] === GONE || replies[n - 1] === "oops"
      ? Promise.reject(new Error(replies[n - 1]))
      : Promise.resolve(replies[n - 1]),
  );
  const value = await api.invoke("parse_amazon_reports", {});
  expect(value).toEqual(report);

  await expect(api.invoke("plugin:sql|execute", { values: [1, api.json(value)] })).resolves.toEqual(
    [1, 1],
  );
  expect(sent[1]).toBe(
    '{"cmd":"plugin:sql|execute","args":{"values":[1,{"__ANSWER__":0}]},"answers":["t1"]}',
  );

  await expect(api.invoke("plugin:sql|execute", { values: [api.json(value)] })).resolves.toEqual([
    1, 2,
  ]);
  expect(sent.slice(2)).toEqual([
    '{"cmd":"plugin:sql|execute","args":{"values":[{"__ANSWER__":0}]},"answers":["t1"]}',
    `{"cmd":"plugin:sql|execute","args":{"values":[{"__VERBATIM__":0}]}}\n${JSON.stringify(report)}`,
  ]);

  // any other refusal is the caller's, and nothing is sent again
  await expect(api.invoke("plugin:sql|execute", { values: [api.json(value)] })).rejects.toBe(
    "oops",
  );
  expect(sent).toHaveLength(5);
});

test.each([
  ["a small answer", '{"a":1}'],
  ["a large answer that the program does not keep", ['{"a":1}']],
])("%s is written out when sent back, once per message", async (_, reply) => {
  const { api, sent } = runtime(() => Promise.resolve(reply));
  const answer = await api.invoke("first");
  expect(answer).toEqual({ a: 1 });
  await api.invoke("second", { v: api.json(answer), w: api.json([2]) });
  expect(sent[1]).toBe('{"cmd":"second","args":{"v":{"__VERBATIM__":0},"w":"[2]"}}\n{"a":1}');
});

test("callbacks of one page are numbered apart from those of a page before it", () => {
  const before = runtime(() => Promise.resolve("null")).api;
  const after = runtime(() => Promise.resolve("null")).api;
  const heard = [];
  const ids = [];
  for (let i = 0; i < 20; i++) {
    ids.push(before.transformCallback(() => {}));
    after.transformCallback((data) => heard.push(data));
  }
  expect(Number.isSafeInteger(ids[0])).toBe(true);
  expect(before.channel(() => {})).toMatch(/^__CHANNEL__:\d+$/);
  for (const id of ids) after.runCallback(id, "meant for the page before");
  expect(heard).toEqual([]);
});
