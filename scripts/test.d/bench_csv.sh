#!/usr/bin/env bash
# Smoke run of the CSV reader benchmark: a few megabytes, to show it still runs. The timing it
# prints is not checked; the full run is described in bench/README.md.
set -euo pipefail
root=$1
bin="$root/build/bench_csv"
if [ ! -x "$bin" ]; then
  cmake --build "$root/build" --target bench_csv >/dev/null
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$bin" --size-mb 4 --runs 1 --dir "$scratch"
