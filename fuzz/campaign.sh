#!/bin/sh
# SPDX-License-Identifier: MIT
# A fuzzing campaign whose coverage carries over to the next one:
#   fuzz/campaign.sh SECONDS CORES [TARGET...]
# runs each target (default: all) for SECONDS on CORES processes (libFuzzer's
# fork mode, which goes on past a crash, a timeout or running out of memory
# and keeps the input of each in fuzz/findings/<target>/), from its kept
# corpus in fuzz/corpus/<target>/. Then it merges the kept corpus and what
# the run found into the smallest set of inputs that reaches the same
# coverage, and keeps that in fuzz/corpus/<target>/found/ (the written seeds
# beside it stay as they are), at most GRINDLE_FUZZ_CAP bytes (default 1 MB)
# a target: past the cap the largest inputs go first. Prints one line per
# target: executions, the coverage of the kept corpus, inputs kept and
# findings.
set -e
. "$(dirname "$0")/common.sh"
if [ $# -lt 2 ]; then
  echo "usage: fuzz/campaign.sh SECONDS CORES [TARGET...]" >&2
  exit 2
fi
seconds=$1
cores=$2
shift 2
targets=${*:-$all_targets}
cap=${GRINDLE_FUZZ_CAP:-1048576}
build_fuzz $targets

# The bytes of the files in a folder.
bytes() { find "$1" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }'; }

# Removes the largest files of a folder until it holds at most cap bytes.
cap_folder() {
  find "$1" -type f -printf '%s %p\n' | sort -rn | awk -v excess=$(($(bytes "$1") - cap)) \
    'excess > 0 { print $2; excess -= $1 }' | xargs -r rm --
}

failed=0
for t in $targets; do
  program="$build/fuzz/${t}_fuzz"
  corpus="$top/fuzz/corpus/$t"
  findings="$top/fuzz/findings/$t"
  work="$build/campaign/$t"
  rm -rf "$work"
  mkdir -p "$work/new" "$work/merged" "$corpus/found" "$findings"

  status=0
  # New inputs go to the first folder; the kept corpus is read whole,
  # found/ included.
  "$program" -fork="$cores" -ignore_crashes=1 -max_total_time="$seconds" $limits \
    -dict="$build/grindle.dict" -artifact_prefix="$findings/" \
    "$work/new" "$corpus" >"$work/run.log" 2>&1 || status=$?
  # Fork mode's last progress line begins with the executions: "#RUNS: ...".
  runs=$(grep -E '^#[0-9]+: ' "$work/run.log" | tail -n 1 | sed 's/^#\([0-9]*\):.*/\1/')

  # The written seeds stand first and stay whole; of the rest only what
  # reaches something new is added.
  # A merge that fails leaves the kept corpus as it was.
  find "$corpus" -maxdepth 1 -type f -exec cp {} "$work/merged/" \;
  if "$program" -merge=1 $limits "$work/merged" "$corpus/found" "$work/new" \
    >"$work/merge.log" 2>&1; then
    find "$corpus" -maxdepth 1 -type f -printf '%f\n' | (cd "$work/merged" && xargs -r rm --)
    cap_folder "$work/merged"
    rm -rf "$corpus/found"
    mv "$work/merged" "$corpus/found"
  else
    status=1
  fi

  kept=$(find "$corpus/found" -type f | wc -l)
  # What the kept corpus reaches: edges and features, from one pass over it.
  "$program" -runs=0 $limits "$corpus" >"$work/coverage.log" 2>&1 || status=$?
  cov=$(sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 edges, \2 features/p' "$work/coverage.log")
  found=$(find "$findings" -type f | wc -l)
  printf '%-9s %11s executions in %ss on %s cores, %s; kept %s inputs (%s bytes), %s finding(s)\n' \
    "$t" "${runs:-?}" "$seconds" "$cores" "${cov:-?}" "$kept" "$(bytes "$corpus/found")" "$found"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    echo "  see $work/run.log, $work/merge.log and $findings/" >&2
  fi
done
exit $failed
