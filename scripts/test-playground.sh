#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the playground page and drives it in headless Chromium
# (web/browser_test.cjs): an author's session from a link, the same findings
# as grindle-check for its fixtures, and the time a keystroke takes. The
# argument is a build folder holding grindle-check (build-test by default).
# Skipped (77) where emscripten, node, npm or Chromium is missing.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
check="${1:-$top/build-test}/check/grindle-check"
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium not installed: playground test skipped"
  exit 77
}
out="$top/build-wasm/test"
mkdir -p "$out"
# The build's lines go to a log, shown when it fails or says why it skipped.
status=0
"$top/scripts/build-playground.sh" >"$out/build.log" 2>&1 || status=$?
if [ $status -eq 77 ]; then
  echo "$(tail -n 1 "$out/build.log"): playground test skipped"
  exit 77
fi
[ $status -eq 0 ] || { cat "$out/build.log"; exit $status; }
NODE_PATH="$top/build-wasm/npm/node_modules" node "$top/web/browser_test.cjs" \
  "$top/build-wasm/playground" "$check" "$top/check/testdata" "$out" "$browser"
