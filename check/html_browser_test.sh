#!/bin/sh
# Opens the coverage page of a small fixture in headless Chromium: the DOM
# must hold the expected cells, and a screenshot must render. Skipped (77)
# where Chromium is not installed.
program=$1
testdata=$2
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium not installed: skipped"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$testdata/unreachable.txt" "$work/Obits.txt"
cp "$testdata/Varnook.ini" "$work/Varnook.ini"
"$program" --html="$work/page.html" "$work" >"$work/gnu.txt"
[ $? -eq 1 ] || { echo "expected status 1"; exit 1; }

run_browser() {
  "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" "$@" 2>"$work/browser.err"
}
run_browser --dump-dom "file://$work/page.html" >"$work/dom.html" || {
  cat "$work/browser.err"; exit 1; }

fail=0
expect() {
  grep -q -- "$1" "$work/dom.html" || { echo "missing in the DOM: $1"; fail=1; }
}
# Lava, killer and victim male, Quad, normal: answered by the selector at
# line 5 (World *), not line 7, which it hides.
expect '<td id="c-4-1-1-51-2-1" title="[^"]*" class="line">5</td>'
expect '<td id="c-4-3-3-58-3-3" title="[^"]*" class="line">5</td>'
# No selector for enemy kills or suicides: marked cells.
expect '<td id="c-3-1-1-2-2-1" title="[^"]*" class="none">'
expect '<td id="c-2-2-3-21-3-2" title="[^"]*" class="none">'
expect '<h2 id="enemy">Deaths by another player</h2>'
expect '<h2 id="environment">Environment deaths</h2>'
expect 'unreachable-selector'
# Every weapon row is there: 19 + 7 + 8.
rows=$(grep -o '<tr><th>[^<]*</th><td' "$work/dom.html" | wc -l)
[ "$rows" -eq 34 ] || { echo "expected 34 weapon rows, found $rows"; fail=1; }
cells=$(grep -o '<td id="c-' "$work/dom.html" | wc -l)
[ "$cells" -eq 1836 ] || { echo "expected 1836 cells, found $cells"; fail=1; }
# Nothing is fetched: no script, no link to anything outside the page.
if grep -q -e '<script' -e '<link' -e 'src=' "$work/page.html"; then
  echo "the page is not self-contained"; fail=1
fi

run_browser --screenshot="$work/shot.png" --window-size=1400,2000 "file://$work/page.html" || {
  cat "$work/browser.err"; exit 1; }
[ -s "$work/shot.png" ] || { echo "no screenshot"; fail=1; }
[ $fail -eq 0 ] && echo "HTML page ok in $("$browser" --version 2>/dev/null)"
exit $fail
