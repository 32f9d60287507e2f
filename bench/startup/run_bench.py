#!/usr/bin/env python3
"""Times the start of zentally-headless against the start of `python3 -c 0`, in one run.

    python3 bench/startup/run_bench.py --build build [--runs 300] [--before OLD/zentally-headless]

A start of the host runs from the spawn of its process until its answer to one unknown command
has been read; its input ends after that one line, so it then ends, outside the timing. A start
of the peer runs from the spawn of `python3 -c 0` (the `python3` first on PATH, or --python)
until it has ended; a launcher script in front of it (pyenv's shims) is looked through, so that
the interpreter itself is timed. The programs take turns, one start each, so that a change of the machine's
load falls on all of them alike, and the medians count. The host is timed twice: as it starts,
and with its start-up's second exec for the allocator's huge pages skipped
(GLIBC_TUNABLES=glibc.malloc.hugetlb=0 set beforehand), so that what starting twice costs shows
in the same run. --before times an earlier build's host as well. Goal: the host's median start at
most 2 times the peer's. Prints a table and one JSON line; --check exits 1 when the goal is missed.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REQUEST = b'{"id":1,"cmd":"no_such_command","args":{}}\n'


def start_host(path, env):
    """Seconds from the spawn of the host to its answer line, the line, and the processor seconds
    of the whole process."""
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    os.write(in_write, REQUEST)
    os.close(in_write)
    actions = [(os.POSIX_SPAWN_DUP2, in_read, 0), (os.POSIX_SPAWN_DUP2, out_write, 1)]
    start = time.perf_counter()
    pid = os.posix_spawn(path, [path], env, file_actions=actions)
    os.close(in_read)
    os.close(out_write)
    answer = b""
    while not answer.endswith(b"\n"):
        chunk = os.read(out_read, 4096)
        if not chunk:
            break
        answer += chunk
    elapsed = time.perf_counter() - start
    os.close(out_read)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit("%s ended with status %d" % (path, status))
    return elapsed, answer.decode(), usage.ru_utime + usage.ru_stime


def start_peer(python, env):
    null = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1)]
    start = time.perf_counter()
    pid = os.posix_spawn(python, [python, "-c", "0"], env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(null)
    if status != 0:
        sys.exit("%s -c 0 ended with status %d" % (python, status))
    return elapsed, usage.ru_utime + usage.ru_stime


def interpreter(python):
    """The interpreter that `python` runs, past any launcher script."""
    out = subprocess.run([python, "-c", "import sys; print(sys.executable)"], check=True,
                         capture_output=True, text=True)
    return out.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build", help="build folder with zentally-headless")
    parser.add_argument("--before", help="an earlier build's zentally-headless, timed as well")
    parser.add_argument("--python", default=shutil.which("python3"), help="the peer's python3")
    parser.add_argument("--runs", type=int, default=300, help="starts of each program")
    parser.add_argument("--check", action="store_true", help="exit 1 when the goal is missed")
    args = parser.parse_args()
    args.python = interpreter(args.python)

    host = os.path.abspath(os.path.join(args.build, "zentally-headless"))
    data = tempfile.mkdtemp(prefix="zt-bench-startup-")
    env = {k: v for k, v in os.environ.items() if k != "GLIBC_TUNABLES"}
    env["XDG_DATA_HOME"] = data
    once = dict(env, GLIBC_TUNABLES="glibc.malloc.hugetlb=0")

    hosts = [("zentally-headless", host, env),
             ("zentally-headless, one exec", host, once)]
    if args.before:
        hosts.append(("before: zentally-headless", os.path.abspath(args.before), env))
    _, expected, _ = start_host(host, env)
    for _, path, host_env in hosts:
        _, answer, _ = start_host(path, host_env)
        if answer != expected:
            sys.exit("%s answered %r, %s %r" % (path, answer, host, expected))
    for _ in range(5):  # executables and libraries into the page cache
        start_peer(args.python, env)

    times = {name: [] for name, _, _ in hosts}
    times["python3 -c 0"] = []
    cpu = {name: [] for name in times}
    for _ in range(args.runs):
        wall, used = start_peer(args.python, env)
        times["python3 -c 0"].append(wall)
        cpu["python3 -c 0"].append(used)
        for name, path, host_env in hosts:
            wall, _, used = start_host(path, host_env)
            times[name].append(wall)
            cpu[name].append(used)
    shutil.rmtree(data, ignore_errors=True)

    peer = statistics.median(times["python3 -c 0"])
    medians = {name: statistics.median(t) for name, t in times.items()}
    cpu_medians = {name: statistics.median(t) for name, t in cpu.items()}
    load = os.getloadavg()[0]
    print("%d starts each; %s; load average %.1f" % (args.runs, args.python, load))
    print("wall clock to the answer      median     10 %       90 %    / python3   "
          "processor, median")
    for name, t in times.items():
        cuts = statistics.quantiles(t, n=10)
        print("%-28s %7.2f ms %7.2f ms %7.2f ms %7.2f   %7.2f ms %5.2f" %
              (name, medians[name] * 1e3, cuts[0] * 1e3, cuts[-1] * 1e3, medians[name] / peer,
               cpu_medians[name] * 1e3, cpu_medians[name] / cpu_medians["python3 -c 0"]))
    ratio = medians["zentally-headless"] / peer
    print("goal: zentally-headless at most 2.00 times python3 -c 0: %.2f, %s" %
          (ratio, "met" if ratio <= 2 else "missed"))
    print(json.dumps({"runs": args.runs, "python": args.python, "loadAverage": round(load, 1),
                      "medianMs": {k: round(v * 1e3, 3) for k, v in medians.items()},
                      "processorMedianMs": {k: round(v * 1e3, 3) for k, v in cpu_medians.items()},
                      "hostOverPython": round(ratio, 2), "answer": expected.strip()}))
    if args.check and ratio > 2:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
