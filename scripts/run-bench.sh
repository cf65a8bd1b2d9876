#!/bin/sh
# Builds the benchmarks (the default RelWithDebInfo flags) and runs them all:
# every path against its lower bound with the ratio table at the end, then
# the peak memory of loading a 200 000-line definition file.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=Render.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-bench"
cmake -S "$top" -B "$dir" -DGRINDLE_BENCH=ON -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON >/dev/null
cmake --build "$dir" -j2 >/dev/null
"$dir/bench/grindle_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for lines in 10000 200000; do
  echo
  echo "Peak memory, $lines lines:"
  "$dir/bench/load_peak" write "$scratch" "$lines"
  /usr/bin/time -f "  whole process: %M KiB max resident" "$dir/bench/load_peak" load "$scratch"
done
