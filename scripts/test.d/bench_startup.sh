#!/usr/bin/env bash
# Smoke run of the start-up benchmark: a few starts of the headless host beside python3, to show
# that it still runs. No figure is checked; the full run is described in bench/README.md.
set -euo pipefail
cd "$1"
if [ ! -x build/zentally-headless ]; then
  echo "bench_startup: build/zentally-headless is missing; the release build must run first" >&2
  exit 1
fi
python3 bench/startup/run_bench.py --build build --runs 5
