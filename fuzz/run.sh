#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the fuzz programs with clang and runs each for a number of seconds
# (first argument, default 60), one after the other, with the dictionary of
# the formats' words (fuzz/dictionary.cc). Further arguments name the targets to
# run (default: all). Each run starts from the kept corpus in
# fuzz/corpus/<target>/ (the written seeds, and in found/ what campaigns
# kept: fuzz/campaign.sh) plus what earlier runs found (kept in
# build-fuzz/corpus/<target>/); crashing inputs land in fuzz/findings/<target>/.
# Prints executions and findings per target; exits 1 when any target found
# something.
set -e
. "$(dirname "$0")/common.sh"
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-$all_targets}
build_fuzz $targets

failed=0
for t in $targets; do
  corpus="$build/corpus/$t"
  findings="$top/fuzz/findings/$t"
  log="$build/fuzz-$t.log"
  mkdir -p "$corpus" "$findings"
  status=0
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" $limits -print_final_stats=1 \
    -dict="$build/grindle.dict" -artifact_prefix="$findings/" "$corpus" "$top/fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  found=$(find "$findings" -type f | wc -l)
  printf '%-9s %10s executions in %ss, %s finding(s)\n' "$t" "${runs:-?}" "$seconds" "$found"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    echo "  see $log and $findings/" >&2
    grep -m 3 -E 'ERROR|SUMMARY|check failed' "$log" >&2 || true
  fi
done
exit $failed
