#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each one briefly over its seed corpus.
# FUZZ_SECONDS caps the time per harness (60 s); FUZZ_RUNS sets the inputs per harness in CI.
# A crash fails the step and leaves the crashing input in build-fuzz/crashes/<harness>/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
seconds=${FUZZ_SECONDS:-60}
# In CI the run is repeatable: a fixed seed and a fixed count of inputs per harness (capped by
# the time above), so a landing is never decided by the luck of one random run. By hand the
# seed is random and the time decides.
limits=()
if [ "${CI:-}" = "true" ]; then limits=(-seed=1 -runs="${FUZZ_RUNS:-3000}"); fi
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZT_FUZZ=ON -DZT_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)"

status=0
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  exe="$build/fuzz_$name"
  [ -x "$exe" ] || continue
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "-- fuzz_$name (${limits[*]:-random seed} at most ${seconds}s)"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 "$exe" "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 -timeout=25 -print_final_stats=0 \
      -artifact_prefix="$crashes/" >"$build/fuzz_$name.log" 2>&1; then
    echo "fuzz_$name failed; the last lines of its log and the kept inputs:" >&2
    tail -n 40 "$build/fuzz_$name.log" >&2
    ls -l "$crashes" >&2
    status=1
  fi
done
exit $status
