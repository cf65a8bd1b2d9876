# SPDX-License-Identifier: MIT
# What fuzz/run.sh and fuzz/campaign.sh share; each sources this file.
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
all_targets="load render settings gender args check lsp"
# Names of many thousand characters need inputs of a few kilobytes; the
# example definition file is 8 kB.
limits="-max_len=16384 -timeout=10 -rss_limit_mb=2048"

# AddressSanitizer keeps 256 MB of freed memory by default, so that a late
# use of it is caught; with its red zones a process holds about 540 MB
# more than it uses, and more as inputs of new sizes come (the growth that
# long runs show; the engine's own memory stays the same from one input to
# the next). One input frees a few megabytes at most, so 64 MB still holds
# what many inputs freed.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
export ASAN_OPTIONS

# Builds the fuzz programs of the targets named with clang, and writes the
# dictionary of the formats' words that every run gives them to
# build-fuzz/grindle.dict (fuzz/dictionary.cc, which fails when its word
# lists fall behind the engine).
build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DGRINDLE_FUZZ=ON -DBUILD_TESTING=OFF \
    -DGRINDLE_WERROR=ON >/dev/null
  cmake --build "$build" -j2 --target fuzz_dictionary \
    $(for t in "$@"; do printf '%s_fuzz ' "$t"; done) >/dev/null
  "$build/fuzz/fuzz_dictionary" >"$build/grindle.dict"
}
