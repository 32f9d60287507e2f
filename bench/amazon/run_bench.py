#!/usr/bin/python3
"""Times parse_amazon_reports on a generated Amazon report pair against two peers over the same
files, in one run: `wc -l` over both files, and pandas merely loading both with read_csv.

    /usr/bin/python3 bench/amazon/run_bench.py --build build [--lines 1000000] [--rows 1000000]
                                               [--hostile] [--repeat 3] [--dir /tmp/zt-bench]

Prints each time (the best of --repeat runs, files already in the page cache), the two ratios,
our peak resident memory and the memory goal: at most twice the transaction file's size plus
300 bytes per order line. Needs /usr/bin/python3 with python3-pandas (Debian's package).
"""
import argparse
import json
import os
import subprocess
import sys
import time

PANDAS_LOAD = r"""
import sys, time
import pandas as pd
start = time.perf_counter()
pd.read_csv(sys.argv[1], sep="\t")
pd.read_csv(sys.argv[2], skiprows=8)
print(time.perf_counter() - start)
"""


def run_timed(argv):
    """Wall time of one child process, with its standard output."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = child.communicate()
    elapsed = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit("%s failed: %s" % (argv[0], err.decode(errors="replace")))
    return elapsed, out.decode()


def measure_ours(binary, orders, transactions):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execv(binary, [binary, orders, transactions])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed with status %d" % (binary, status))
    return elapsed, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build", help="build folder with the bench targets")
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default="/tmp/zt-bench-amazon")
    args = parser.parse_args()

    generator = os.path.join(args.build, "gen_amazon_reports")
    ours = os.path.join(args.build, "bench_amazon_reports")
    os.makedirs(args.dir, exist_ok=True)
    gen = [generator, "--out", args.dir, "--seed", str(args.seed), "--order-lines",
           str(args.lines), "--transaction-rows", str(args.rows)]
    if args.hostile:
        gen.append("--hostile")
    subprocess.run(gen, check=True, stdout=subprocess.DEVNULL)
    orders = os.path.join(args.dir, "orders.txt")
    transactions = os.path.join(args.dir, "transactions.csv")
    for path in (orders, transactions):  # into the page cache
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass

    wc, pandas, mine, peak = [], [], [], 0
    for _ in range(args.repeat):
        wc.append(run_timed(["wc", "-l", orders, transactions])[0])
        _, out = run_timed(["/usr/bin/python3", "-c", PANDAS_LOAD, orders, transactions])
        pandas.append(float(out.strip()))
        elapsed, rss = measure_ours(ours, orders, transactions)
        mine.append(elapsed)
        peak = max(peak, rss)

    t_wc, t_pandas, t_ours = min(wc), min(pandas), min(mine)
    tx_bytes = os.path.getsize(transactions)
    budget = 2 * tx_bytes + 300 * args.lines
    load = os.getloadavg()[0]
    result = {
        "orderLines": args.lines, "transactionRows": args.rows, "hostile": args.hostile,
        "ordersBytes": os.path.getsize(orders), "transactionsBytes": tx_bytes,
        "wcSeconds": round(t_wc, 3), "pandasLoadSeconds": round(t_pandas, 3),
        "oursSeconds": round(t_ours, 3),
        "oursOverWc": round(t_ours / t_wc, 2), "pandasOverOurs": round(t_pandas / t_ours, 2),
        "peakBytes": peak, "peakBudgetBytes": budget, "loadAverage": round(load, 1),
    }
    print("wc -l (both files)          %8.3f s" % t_wc)
    print("pandas read_csv (both)      %8.3f s" % t_pandas)
    print("parse_amazon_reports        %8.3f s" % t_ours)
    print("ours / wc -l                %8.2f   (goal: at most 5)" % (t_ours / t_wc))
    print("pandas / ours               %8.2f   (goal: at least 5)" % (t_pandas / t_ours))
    print("peak memory                 %8.1f MB (goal: at most %.1f MB)" %
          (peak / 1e6, budget / 1e6))
    print("load average while running  %8.1f" % load)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
