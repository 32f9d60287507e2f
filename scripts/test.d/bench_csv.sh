#!/usr/bin/env bash
# Smoke run of the CSV reader benchmark: a few megabytes, to show that it still runs. The timing
# it prints is not checked; the full run is described in bench/README.md.
set -euo pipefail
root=$1
cmake --build "$root/build" --target bench_csv >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$root/build/bench_csv" --size-mb 4 --runs 1 --dir "$scratch"
