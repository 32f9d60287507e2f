#!/usr/bin/python3
"""Peak resident memory of zentally-headless per input byte, on small workbooks whose few rows
name one long shared string as their SKU: the text passes the workbook reader's budget once, and
the report's answer would hold it in every unsettled order and the SKU table, escaped. Goal:
every command on an input under 10 MB peaks at most 1 GB.

    /usr/bin/python3 bench/memory/run_bench.py --build build [--before OTHER/zentally-headless]

Each case is made by tests/fixtures/flipkart/long_shared_text/make_fixture.py into --dir. With
--before, an earlier build's headless host runs the same cases, for a before-and-after table.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE = os.path.join(HERE, "..", "..", "tests", "fixtures", "flipkart", "long_shared_text",
                    "make_fixture.py")
# (name, SKU size in 10^6 bytes, rows): refused for size, and answered just within the budget.
CASES = [("300 MB SKU, 3 rows (refused)", 300, 3), ("130 MB SKU, 2 rows (780 MB answer)", 130, 2)]
GOAL = 1 << 30


def run(binary, request):
    """Wall seconds, peak resident bytes and the answer's first 120 bytes."""
    with tempfile.TemporaryDirectory() as data:
        start = time.perf_counter()
        child = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 env=dict(os.environ, XDG_DATA_HOME=data))
        child.stdin.write((json.dumps(request) + "\n").encode())
        child.stdin.close()
        head = child.stdout.read(120)
        while child.stdout.read(1 << 20):
            pass
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("%s failed with status %d" % (binary, status))
        return time.perf_counter() - start, usage.ru_maxrss * 1024, head.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--before", help="an earlier build's zentally-headless")
    parser.add_argument("--dir", default="/tmp/zt-bench-memory")
    args = parser.parse_args()
    hosts = [("after", os.path.join(args.build, "zentally-headless"))]
    if args.before:
        hosts.insert(0, ("before", args.before))
    for name, text_mb, rows in CASES:
        folder = os.path.join(args.dir, "%d-%d" % (text_mb, rows))
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["/usr/bin/python3", MAKE, "--out", folder, "--text-mb", str(text_mb),
                        "--rows", str(rows)], check=True)
        orders = os.path.join(folder, "orders.xlsx")
        size = os.path.getsize(orders) + os.path.getsize(os.path.join(folder, "settlement.xlsx"))
        commands = [
            ("parse_flipkart_reports",
             {"ordersReportPath": orders,
              "settlementReportPaths": [os.path.join(folder, "settlement.xlsx")],
              "adsReportPath": None}),
            ("count_flipkart_orders_rows", {"path": orders}),
        ]
        print("%s: input %d bytes" % (name, size))
        for command, request_args in commands:
            for label, binary in hosts:
                seconds, peak, head = run(binary, {"id": 1, "cmd": command, "args": request_args})
                print("  %-6s %-27s %7.2f s  peak %5.0f MB  %6.0f bytes per input byte  %s  %s"
                      % (label, command, seconds, peak / 1e6, peak / size,
                         "within 1 GB" if peak <= GOAL else "OVER 1 GB", head[:70].strip()))


if __name__ == "__main__":
    main()
