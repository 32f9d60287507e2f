#!/usr/bin/env bash
# Smoke run of the Flipkart benchmark: small generated workbooks, reading and the analysis once.
# No figure is checked here; the full run is by hand (bench/README.md).
set -euo pipefail
cd "$1"
for exe in build/gen_flipkart_reports build/bench_flipkart; do
  if [ ! -x "$exe" ]; then
    echo "bench_flipkart: $exe is missing; the release build must run first" >&2
    exit 1
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/gen_flipkart_reports "$out" 2000 1000 >/dev/null
build/bench_flipkart read "$out" 1
build/bench_flipkart analyse "$out" 1
