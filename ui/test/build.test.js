import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, expect, test } from "vitest";
import { build } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));
const outDir = mkdtempSync(path.join(tmpdir(), "zentally-page-"));

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

// The program embeds every built file, and exactly these four. A build takes about 10 s on an
// idle machine and over a minute on a busy one; the limit only ends one that hangs.
test("the build writes index.html, the icon, one script and one stylesheet", async () => {
  await build({ root, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  const files = readdirSync(outDir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(outDir, path.join(entry.parentPath, entry.name)))
    .sort();
  const assets = files.filter((f) => f.startsWith("assets/"));
  expect(files.filter((f) => !f.startsWith("assets/"))).toEqual(["icon.png", "index.html"]);
  expect(assets).toHaveLength(2);
  expect(assets).toEqual(
    expect.arrayContaining([
      expect.stringMatching(/^assets\/[\w-]+\.css$/),
      expect.stringMatching(/^assets\/[\w-]+\.js$/),
    ]),
  );
  const index = readFileSync(path.join(outDir, "index.html"), "utf8");
  expect(index).toContain("<title>Zentally</title>");
  for (const asset of assets) expect(index).toContain(`/${asset}`);
}, 300_000);
