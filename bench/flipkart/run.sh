#!/usr/bin/env bash
# Times parse_flipkart_reports over a generated orders workbook (default 200,000 rows) and three
# settlement workbooks (default 100,000 rows each, 30 % overlap) against our workbook reader
# merely reading the same four files into grids, in one run; prints the ratio and peak memory.
#   bench/flipkart/run.sh [order rows] [settlement rows]     (BUILD=build by default, a release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
order_rows=${1:-200000}
settlement_rows=${2:-100000}
build=${BUILD:-build}
repeats=${REPEATS:-3}
out=bench/out/flipkart/${order_rows}_${settlement_rows}
mkdir -p "$out"

cmake --build "$build" --target gen_flipkart_reports bench_flipkart >/dev/null
[ -f "$out/settlement_3.xlsx" ] || "$build/gen_flipkart_reports" "$out" "$order_rows" "$settlement_rows"

read=$("$build/bench_flipkart" read "$out" "$repeats")
analyse=$("$build/bench_flipkart" analyse "$out" "$repeats")
echo "read only: $read"
echo "analysis:  $analyse"
/usr/bin/python3 - "$read" "$analyse" <<'PY'
import json, sys
read, analyse = (json.loads(a) for a in sys.argv[1:])
ratio = analyse["seconds"] / read["seconds"]
print(f"analysis / reading: {ratio:.2f}x (goal <= 1.50x)")
print(f"peak memory: reading {read['peak_rss_bytes'] / 2**20:.0f} MiB, "
      f"analysis {analyse['peak_rss_bytes'] / 2**20:.0f} MiB "
      f"({analyse['peak_rss_bytes'] / read['peak_rss_bytes']:.2f}x)")
PY
