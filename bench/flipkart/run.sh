#!/usr/bin/env bash
# Times parse_flipkart_reports over a generated orders workbook (default 200,000 rows) and three
# settlement workbooks (default 100,000 rows each, 30 % overlap) against our workbook reader
# merely reading the same four files into grids, in one run; prints the ratios and peak memory.
# The two are run in turns, one process each, so that a change of load on the machine falls on
# both alike; the best of the turns counts.
#   bench/flipkart/run.sh [order rows] [settlement rows]     (BUILD=build by default, a release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
order_rows=${1:-200000}
settlement_rows=${2:-100000}
build=${BUILD:-build}
turns=${TURNS:-3}
out=bench/out/flipkart/${order_rows}_${settlement_rows}
mkdir -p "$out"

cmake --build "$build" --target gen_flipkart_reports bench_flipkart >/dev/null
[ -f "$out/settlement_3.xlsx" ] || "$build/gen_flipkart_reports" "$out" "$order_rows" "$settlement_rows"

results=()
for _ in $(seq "$turns"); do
  results+=("$("$build/bench_flipkart" read "$out" 1)")
  results+=("$("$build/bench_flipkart" analyse "$out" 1)")
done
printf '%s\n' "${results[@]}"
/usr/bin/python3 - "${results[@]}" <<'PY'
import json, sys
runs = [json.loads(a) for a in sys.argv[1:]]
def best(mode, key):
    return min(r[key] for r in runs if r["mode"] == mode)
def peak(mode):
    return max(r["peak_rss_bytes"] for r in runs if r["mode"] == mode)
wall = best("analyse", "seconds") / best("read", "seconds")
cpu = best("analyse", "cpu_seconds") / best("read", "cpu_seconds")
print(f"reading {best('read', 'seconds'):.2f} s, analysis {best('analyse', 'seconds'):.2f} s")
print(f"analysis / reading: {wall:.2f}x wall clock, {cpu:.2f}x processor time (goal <= 1.50x)")
print(f"peak memory: reading {peak('read') / 2**20:.0f} MiB, analysis {peak('analyse') / 2**20:.0f} MiB "
      f"({peak('analyse') / peak('read'):.2f}x)")
PY
