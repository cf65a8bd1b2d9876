#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the benchmarks (the default RelWithDebInfo flags) and runs them all
# in one run, ending with the table of targets: each path against what it is
# held to, PASS or FAIL. Exits with 1 when a target fails.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=Render.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-bench"
cmake -S "$top" -B "$dir" -DGRINDLE_BENCH=ON -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON >/dev/null
cmake --build "$dir" -j2 --target grindle_bench >/dev/null
exec "$dir/bench/grindle_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 "$@"
