#!/usr/bin/env bash
# Smoke run of the window benchmark: a small generated month through the real window under a
# virtual X server, to show that it still runs. No figure is checked; the full run is described
# in bench/README.md.
set -euo pipefail
cd "$1"
for exe in build/zentally build/zentally-headless build/gen_amazon_reports; do
  if [ ! -x "$exe" ]; then
    echo "bench_window: $exe is missing; the release build must run first" >&2
    exit 1
  fi
done
timeout 300 bench/window/run.sh --skus 300 --orders 4000 --rows 4000 --repeat 1 --keys 4 \
  --scroll-seconds 0.5
