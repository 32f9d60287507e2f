#!/usr/bin/env bash
# Times three readers over one generated .xlsx (default 200,000 rows x 40 columns) in one run:
# ours (read_sheet_rows), openpyxl in read-only mode and the npm xlsx package; prints the ratios
# and our peak memory against the grid's own text.
#   bench/workbook/run.sh [rows]     (BUILD=build by default, a release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
rows=${1:-200000}
build=${BUILD:-build}
out=bench/out/workbook
mkdir -p "$out"

cmake --build "$build" --target gen_workbook read_workbook >/dev/null
(cd bench/workbook && [ -d node_modules/xlsx ] || npm ci --no-audit --no-fund >/dev/null)
file="$out/orders_${rows}.xlsx"
[ -f "$file" ] || "$build/gen_workbook" "$file" "$rows"

ours=$("$build/read_workbook" "$file" Orders)
openpyxl=$(/usr/bin/python3 bench/workbook/read_openpyxl.py "$file" Orders)
sheetjs=$(node --max-old-space-size=8192 bench/workbook/read_sheetjs.js "$file" Orders)
echo "ours:     $ours"
echo "openpyxl: $openpyxl"
echo "xlsx npm: $sheetjs"
/usr/bin/python3 - "$ours" "$openpyxl" "$sheetjs" <<'PY'
import json, sys
ours, openpyxl, sheetjs = (json.loads(a) for a in sys.argv[1:])
assert ours["rows"] == openpyxl["rows"] == sheetjs["rows"], "the readers disagree on the rows"
print(f"openpyxl / ours: {openpyxl['seconds'] / ours['seconds']:.1f}x (goal >= 10x)")
print(f"xlsx npm / ours: {sheetjs['seconds'] / ours['seconds']:.1f}x (goal >= 3x)")
print(f"peak memory / grid text bytes: {ours['peak_rss_bytes'] / ours['text_bytes']:.2f}x, "
      f"/ grid bytes in memory: {ours['peak_rss_bytes'] / ours['grid_bytes']:.2f}x (goal <= 3x)")
PY
