#!/usr/bin/env bash
# Smoke run of the preview benchmark: small generated reports, both previews, the memory child.
# No figure is checked here; the full run is by hand (bench/README.md).
set -euo pipefail
cd "$1"
exe=build/bench_preview
if [ ! -x "$exe" ]; then
  echo "bench_preview: $exe is missing; the release build must run first" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$exe" --lines 20000 --runs 1 --out "$out"
