#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the benchmarks (the default RelWithDebInfo flags) and runs them all
# in one run, ending with the table of targets: each path against what it is
# held to, PASS or FAIL. Exits with 1 when a target fails.
# Where valgrind is installed it then counts instructions under callgrind
# (they repeat exactly, where times move): of one rendering of each line and
# of snprintf building it, and of the whole 10 MB load beside its two floors,
# and holds them to their targets too.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=Render.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-bench"
cmake -S "$top" -B "$dir" -DGRINDLE_BENCH=ON -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON >/dev/null
cmake --build "$dir" -j2 --target grindle_bench >/dev/null
status=0
"$dir/bench/grindle_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 "$@" || status=$?
command -v valgrind >/dev/null 2>&1 || exit $status

# The instructions a command executes, as callgrind counts them.
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# The instructions of one rendering: a run of n less a run of none, over n.
n=20000
per_rendering() {
  with=$(count "$dir/bench/count_work" "$1" $n)
  without=$(count "$dir/bench/count_work" "$1" 0)
  echo $(( (with - without) / n ))
}
echo
echo "Instructions (callgrind)"
obituary=$(per_rendering obituary)
obituary_floor=$(per_rendering obituary-snprintf)
join=$(per_rendering join)
join_floor=$(per_rendering join-snprintf)
echo "render obituary: $obituary per rendering, snprintf of the line: $obituary_floor"
echo "render join line: $join per rendering, snprintf of the line: $join_floor"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
"$dir/bench/count_work" files "$files"
lines=$(wc -l < "$files/Obits.txt")
# Every line that is neither a command, a comment nor empty: templates,
# [name] lines and Substitution entries.
templates=$(grep -c -v -e '^:' -e '^#' -e '^$' "$files/Obits.txt")
load=$(cd "$files" && count "$dir/driver/grindle" none repeats=0)
keep=$(cd "$files" && count "$dir/bench/keep_file" Obits.txt)
fgets=$(cd "$files" && count "$dir/bench/fgets_file" Obits.txt)
echo "load 10 MB ($lines lines, $templates templates): grindle none $load" \
  "($(( load / lines )) per line, $(( (load - keep) / templates )) per template beyond the" \
  "keep-the-text process), keep-the-text process $keep, fgets process $fgets"

# The instruction targets: a rendering at most snprintf of the same line;
# the load at most 144 M, 40% of the 360 M the engine took before its
# load-time checks became one walk per template.
echo
printf '%-44s %12s %12s  %s\n' "Instruction target" "Measured" "Most" "Result"
target() {
  if [ "$2" -le "$3" ]; then result=PASS; else result=FAIL; status=1; fi
  printf '%-44s %12s %12s  %s\n' "$1" "$2" "$3" "$result"
}
target "render obituary / snprintf of the line" "$obituary" "$obituary_floor"
target "render join line / snprintf of the line" "$join" "$join_floor"
target "load 10 MB, grindle none" "$load" 144000000
exit $status
