#!/usr/bin/env bash
# Times three readers over one generated .xlsx (default 200,000 rows x 40 columns) in one run:
# ours (read_sheet_rows), openpyxl in read-only mode and the npm xlsx package; prints the ratios
# and our peak memory against the grid's own text. Then ours over workbooks of 200,000 sheets
# (.xlsx against the npm reader, .xlsb, .ods), and over a sound .xls of up to 65,535 rows and the
# damaged .xls fixtures, with peak memory (ours and the .xls reader's child) per input byte.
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

# 200,000 sheets, "Orders" last, each named and related on its own (about 2 MB a file).
many="$out/many_sheets"
[ -f "$many/orders.ods" ] ||
  /usr/bin/python3 tests/fixtures/workbook/many_sheets/make_many_sheets.py --distinct "$many"
many_ours=()
for ext in xlsx xlsb ods; do many_ours+=("$("$build/read_workbook" "$many/orders.$ext" Orders)"); done
many_npm=$(node --max-old-space-size=8192 bench/workbook/read_sheetjs.js "$many/orders.xlsx" Orders)

# A sound .xls (the format holds at most 65,535 rows below the header) and the damaged ones.
xls="$out/orders_${rows}.xls"
[ -f "$xls" ] || /usr/bin/python3 bench/workbook/gen_xls.py "$xls" "$rows"
xls_runs=("$("$build/read_workbook" "$xls" Orders)")
for f in tests/fixtures/workbook/damaged_xls/*.xls; do
  xls_runs+=("$("$build/read_workbook" "$f" Orders --failure-ok)")
done

/usr/bin/python3 - "$many_npm" "${many_ours[@]}" -- "$xls" tests/fixtures/workbook/damaged_xls/*.xls \
  -- "${xls_runs[@]}" <<'PY'
import json, os, sys
args = sys.argv[1:]
npm, ours = json.loads(args[0]), [json.loads(a) for a in args[1:4]]
cut = args.index("--", 5)
files, runs = args[5:cut], [json.loads(a) for a in args[cut + 1:]]
print("200,000 sheets (goal: each at most 2 s):")
for ext, run in zip(["xlsx", "xlsb", "ods"], ours):
    assert run["rows"] == 2, "the Orders sheet of 200,000 was not read"
    print(f"  .{ext}: {run['seconds']:.3f} s")
print(f"  xlsx npm / ours: {npm['seconds'] / ours[0]['seconds']:.1f}x ({npm['seconds']:.3f} s)")
print(".xls (goal for a file under 10 MB: at most 5 s, peak memory at most 1 GB):")
for path, run in zip(files, runs):
    size = run["file_bytes"]
    peak = max(run["peak_rss_bytes"], run["child_peak_rss_bytes"])
    what = f"{run['rows']} rows" if "rows" in run else run["error"].split(": ", 2)[-1]
    print(f"  {os.path.basename(path)} ({size / 1e6:.2f} MB): {run['seconds']:.3f} s, peak "
          f"{run['peak_rss_bytes'] / 2**20:.0f} MiB ({run['peak_rss_bytes'] / size:.1f} per "
          f"input byte), child {run['child_peak_rss_bytes'] / 2**20:.0f} MiB "
          f"({run['child_peak_rss_bytes'] / size:.1f} per input byte); {what}")
    if size < 10e6:
        assert run["seconds"] <= 5 and peak <= 2**30, "an .xls under 10 MB missed its goal"
PY
