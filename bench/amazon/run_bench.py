#!/usr/bin/python3
"""Times parse_amazon_reports on a generated Amazon report pair against two peers over the same
files, in one run: `wc -l` over both files, and pandas merely loading both with read_csv.

    /usr/bin/python3 bench/amazon/run_bench.py --build build [--lines 1000000] [--rows 1000000]
                                               [--hostile] [--repeat 3] [--dir /tmp/zt-bench]
                                               [--without-huge-pages]

Prints each time (the best of --repeat runs, files already in the page cache), the two ratios,
our peak resident memory and the memory goal: at most twice the transaction file's size plus
300 bytes per order line. --without-huge-pages also times ours, in the same turns, with the
allocator's transparent huge pages off (GLIBC_TUNABLES=glibc.malloc.hugetlb=0), as the program ran
before it started itself again with them. Needs /usr/bin/python3 with python3-pandas (Debian's
package).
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
wall, cpu = time.perf_counter(), time.process_time()
pd.read_csv(sys.argv[1], sep="\t")
pd.read_csv(sys.argv[2], skiprows=8)
print(time.perf_counter() - wall, time.process_time() - cpu)
"""


def run_child(argv, env=None):
    """Wall seconds, processor seconds (user + system), peak resident bytes and the standard
    output of one child process."""
    read_end, write_end = os.pipe()
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        os.dup2(write_end, 1)
        if env is None:
            os.execvp(argv[0], argv)
        os.execvpe(argv[0], argv, env)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        out = pipe.read()
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed with status %d" % (argv[0], status))
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, out.decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build", help="build folder with the bench targets")
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default="/tmp/zt-bench-amazon")
    parser.add_argument("--without-huge-pages", action="store_true",
                        help="time ours without the allocator's huge pages as well")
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

    # Best of the runs, wall clock and processor time apart: on a busy machine the processor
    # times are the steadier figures.
    wc, pandas, mine, peak, parts = [], [], [], 0, None
    plain, plain_peak = [], 0
    plain_env = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=0")
    for _ in range(args.repeat):
        wall, cpu, _, _ = run_child(["wc", "-l", orders, transactions])
        wc.append((wall, cpu))
        _, _, _, out = run_child(["/usr/bin/python3", "-c", PANDAS_LOAD, orders, transactions])
        pandas.append(tuple(float(x) for x in out.split()))
        wall, cpu, rss, out = run_child([ours, orders, transactions])
        mine.append((wall, cpu))
        inside = json.loads(out)
        if parts is None or inside["seconds"] < parts["seconds"]:
            parts = inside
        peak = max(peak, rss)
        if args.without_huge_pages:
            wall, cpu, rss, _ = run_child([ours, orders, transactions], plain_env)
            plain.append((wall, cpu))
            plain_peak = max(plain_peak, rss)

    t_wc, t_pandas, t_ours = (min(w for w, _ in wc), min(w for w, _ in pandas),
                              min(w for w, _ in mine))
    c_wc, c_pandas, c_ours = (min(c for _, c in wc), min(c for _, c in pandas),
                              min(c for _, c in mine))
    tx_bytes = os.path.getsize(transactions)
    budget = 2 * tx_bytes + 300 * args.lines
    load = os.getloadavg()[0]
    result = {
        "orderLines": args.lines, "transactionRows": args.rows, "hostile": args.hostile,
        "ordersBytes": os.path.getsize(orders), "transactionsBytes": tx_bytes,
        "wcSeconds": round(t_wc, 3), "pandasLoadSeconds": round(t_pandas, 3),
        "oursSeconds": round(t_ours, 3),
        "oursOverWc": round(t_ours / t_wc, 2), "pandasOverOurs": round(t_pandas / t_ours, 2),
        "cpu": {"wc": round(c_wc, 3), "pandas": round(c_pandas, 3), "ours": round(c_ours, 3),
                "oursOverWc": round(c_ours / max(c_wc, 1e-3), 2),
                "pandasOverOurs": round(c_pandas / c_ours, 2)},
        "peakBytes": peak, "peakBudgetBytes": budget, "parts": parts, "loadAverage": round(load, 1),
    }
    if plain:
        result["withoutHugePages"] = {"wall": round(min(w for w, _ in plain), 3),
                                      "cpu": round(min(c for _, c in plain), 3),
                                      "peakBytes": plain_peak}
    print("                               wall     processor")
    print("wc -l (both files)          %8.3f s  %8.3f s" % (t_wc, c_wc))
    print("pandas read_csv (both)      %8.3f s  %8.3f s" % (t_pandas, c_pandas))
    print("parse_amazon_reports        %8.3f s  %8.3f s" % (t_ours, c_ours))
    if plain:
        print("  without huge pages        %8.3f s  %8.3f s  (peak %.1f MB)" %
              (min(w for w, _ in plain), min(c for _, c in plain), plain_peak / 1e6))
    print("ours / wc -l                %8.2f    %8.2f    (goal: at most 5)" %
          (t_ours / t_wc, c_ours / max(c_wc, 1e-3)))
    print("pandas / ours               %8.2f    %8.2f    (goal: at least 5)" %
          (t_pandas / t_ours, c_pandas / c_ours))
    print("peak memory                 %8.1f MB (goal: at most %.1f MB)" %
          (peak / 1e6, budget / 1e6))
    print("our parts (best run, wall)   orders reader %.3f s, transaction reader %.3f s, "
          "analysis %.3f s, JSON %.3f s" % (parts["ordersReader"], parts["transactionReader"],
                                            parts["analysis"], parts["json"]))
    if "ordersHeldBytes" in parts:
        print("our memory (best run)        %.0f MB held after the orders report, %.0f MB at the "
              "transaction reader's height" % (parts["ordersHeldBytes"] / 1e6,
                                               parts["transactionsPeakBytes"] / 1e6))
    print("load average while running  %8.1f" % load)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
