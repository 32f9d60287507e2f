#!/usr/bin/env bash
# Smoke run of the Amazon analysis benchmark: a small generated pair (hostile content included),
# timed against wc -l and pandas. No figure is checked here (ctest checks the analysis against
# the generator's summary); the full run is by hand, see bench/README.md.
set -euo pipefail
cd "$1"
for exe in build/gen_amazon_reports build/bench_amazon_reports; do
  if [ ! -x "$exe" ]; then
    echo "amazon_generator: $exe is missing; the release build must run first" >&2
    exit 1
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 bench/amazon/run_bench.py --build build --lines 20000 --rows 20000 --hostile \
  --repeat 1 --dir "$out"
