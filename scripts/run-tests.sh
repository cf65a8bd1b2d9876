#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds and runs every test twice: in a normal build, and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Where clang is installed,
# then runs every fuzz program for a few seconds (fuzz/run.sh). Then tries
# the installed forms: the example hosts, the packages, the docs' recipes.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
for variant in build-test:OFF build-asan:ON; do
  dir="$top/${variant%%:*}"
  cmake -S "$top" -B "$dir" -DGRINDLE_WERROR=ON -DGRINDLE_SANITIZE="${variant##*:}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
# Engines in threads under ThreadSanitizer: that one test alone, in a build of
# its own, so the rest of the tests do not pay for it.
tsan="$top/build-tsan"
cmake -S "$top" -B "$tsan" -DGRINDLE_WERROR=ON -DGRINDLE_TSAN=ON >/dev/null
cmake --build "$tsan" --target obit_threads_test -j"$jobs"
(cd "$top/obit" && "$tsan/obit/obit_threads_test")
if command -v clang++ >/dev/null; then
  "$top/fuzz/run.sh" 10
fi
"$top/scripts/test-hosts.sh"
"$top/scripts/test-hosts.sh" asan
# Every snippet of docs/embedding.md compiles; the docs' shell recipes run.
"$top/scripts/test-docs.sh"
# The playground page, built to WebAssembly and driven in headless Chromium,
# where emscripten, node, npm and Chromium are installed.
status=0
"$top/scripts/test-playground.sh" "$top/build-test" || status=$?
[ $status -eq 0 ] || [ $status -eq 77 ] || exit $status
# Where MinGW-w64 and Wine are installed, the Windows programs are built too
# and must behave as the Linux ones.
if command -v x86_64-w64-mingw32-g++ >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  "$top/scripts/run-windows-tests.sh"
fi
# The .deb, a shared build in a moved prefix and, with MinGW-w64, the .zip
# (from the Windows build above when there is one).
"$top/scripts/test-package.sh"
