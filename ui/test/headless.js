// Runs the page's host calls against the real zentally-headless: one JSON request per line on
// its standard input, one answer per line on its standard output, with the database in a
// data folder of the test's own.

import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../..", import.meta.url));

export const headlessBinary = path.join(
  process.env.ZT_BINARY_DIR || path.join(repo, "build"),
  "zentally-headless",
);

export const headlessAvailable = existsSync(headlessBinary);

// In CI a missing host is a failure, never a reason to skip.
export const headlessRequired = process.env.CI === "true";

export function makeDataHome() {
  return mkdtempSync(path.join(tmpdir(), "zentally-ui-"));
}

export function removeDataHome(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// Root passes over every file mode; a host started with `meetFileModes` gives up the
// capabilities that let it, so that a read-only folder is read-only to it as to a seller.
export function startHeadless(dataHome, { meetFileModes = false } = {}) {
  if (!headlessAvailable) {
    throw new Error(`zentally-headless is not built: ${headlessBinary} is missing.`);
  }
  const [command, ...args] =
    meetFileModes && process.getuid?.() === 0
      ? ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", headlessBinary]
      : [headlessBinary];
  const child = spawn(command, args, {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ["pipe", "pipe", "pipe"],
  });
  const pending = new Map();
  const sent = [];
  let stderr = "";
  let nextId = 1;

  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  createInterface({ input: child.stdout }).on("line", (line) => {
    const answer = JSON.parse(line);
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.value);
    else call.reject(answer.error);
  });
  child.on("exit", (code, signal) => {
    for (const call of pending.values()) {
      call.reject(
        new Error(`zentally-headless ended (${signal ?? code}) before answering: ${stderr}`),
      );
    }
    pending.clear();
  });

  function invoke(cmd, args = {}) {
    const id = nextId++;
    sent.push({ cmd, args });
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });
  }

  async function close() {
    if (child.exitCode !== null || child.signalCode !== null) return child.exitCode;
    child.stdin.end();
    const [code] = await once(child, "exit");
    return code;
  }

  return { invoke, sent, close, stderr: () => stderr };
}

// Puts the headless host where the desktop shell puts its bridge object, so that ui/data/host.js
// takes the same path as in the window.
export function installBridge(host) {
  globalThis.window = {
    __ZENTALLY__: {
      invoke: (cmd, args) => host.invoke(cmd, args),
      listen: () => Promise.reject("Events are not delivered by the headless host."),
      channel: () => {
        throw new Error("Channels are not delivered by the headless host.");
      },
    },
  };
}

export function removeBridge() {
  delete globalThis.window;
}
