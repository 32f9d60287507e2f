import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";

// JSX goes through esbuild's automatic runtime; the React plugin is not needed for a build
// that is embedded in the program and never hot-reloaded.
export default defineConfig({
  base: "/",
  publicDir: "public",
  plugins: [tailwindcss()],
  esbuild: {
    jsx: "automatic",
    jsxImportSource: "react",
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // The program embeds exactly four files: no inlined assets, no split chunks, no source maps.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    sourcemap: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    exclude: ["node_modules/**", "dist/**"],
    setupFiles: ["./test/setup.js"],
    restoreMocks: true,
    // Vitest's own limits (5 s a test, 10 s a hook) fail the big-table tests, which take about 2 s
    // on an idle machine, when the machine is busy. These limits only end a test that hangs.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Pure modules are tested under Node; components (.jsx tests) in a simulated document.
    projects: [
      { extends: true, test: { name: "modules", environment: "node", include: ["**/*.test.js"] } },
      {
        extends: true,
        test: { name: "components", environment: "jsdom", include: ["**/*.test.jsx"] },
      },
    ],
  },
});
