#!/usr/bin/env bash
# The window benchmark under a virtual X server: BUILD=build bench/window/run.sh [run.mjs options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build}
[ -d "$root/e2e/node_modules" ] || (cd "$root/e2e" && npm ci --no-audit --no-fund)
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/window/run.mjs" --build "$build" "$@"
