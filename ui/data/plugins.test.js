import { beforeEach, expect, test, vi } from "vitest";
import { channel, invoke } from "./host.js";
import {
  appVersion,
  checkUpdate,
  downloadAndInstallUpdate,
  executeSql,
  loadDatabase,
  openDialog,
  openUrl,
  restartProgram,
  saveDialog,
  selectSql,
} from "./plugins.js";

vi.mock("./host.js", () => ({ invoke: vi.fn(), channel: vi.fn() }));

beforeEach(() => {
  invoke.mockReset();
  invoke.mockResolvedValue("answer");
  channel.mockReset();
  channel.mockReturnValue("__CHANNEL__:1");
});

const onEvent = () => {};
const FILTERS = [{ name: "CSV spreadsheet", extensions: ["csv"] }];

test.each([
  [() => openDialog({ directory: true }), ["plugin:dialog|open", { options: { directory: true } }]],
  [
    () => saveDialog({ filters: FILTERS }),
    ["plugin:dialog|save", { options: { filters: FILTERS } }],
  ],
  [() => appVersion(), ["plugin:app|version"]],
  [
    () => openUrl("https://zentally.app/"),
    ["plugin:opener|open_url", { url: "https://zentally.app/" }],
  ],
  [() => checkUpdate(), ["plugin:updater|check", {}]],
  [
    () => downloadAndInstallUpdate(9, onEvent),
    ["plugin:updater|download_and_install", { rid: 9, onEvent: "__CHANNEL__:1" }],
  ],
  [() => restartProgram(), ["plugin:process|restart", {}]],
  [() => loadDatabase("sqlite:sku_costs.db"), ["plugin:sql|load", { db: "sqlite:sku_costs.db" }]],
  [
    () => executeSql("sqlite:a.db", "DELETE FROM t WHERE id = $1", [3]),
    [
      "plugin:sql|execute",
      { db: "sqlite:a.db", query: "DELETE FROM t WHERE id = $1", values: [3] },
    ],
  ],
  [
    () => selectSql("sqlite:a.db", "SELECT 1", []),
    ["plugin:sql|select", { db: "sqlite:a.db", query: "SELECT 1", values: [] }],
  ],
])("wrapper %# sends %j", async (call, sent) => {
  expect(await call()).toBe("answer");
  expect(invoke.mock.calls).toEqual([sent]);
});

test("the install's messages reach the handler through its own channel", async () => {
  await downloadAndInstallUpdate(9, onEvent);
  expect(channel.mock.calls).toEqual([[onEvent]]);
});
