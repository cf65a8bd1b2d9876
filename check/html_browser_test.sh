#!/bin/sh
# SPDX-License-Identifier: MIT
# Opens the coverage page of a small fixture in headless Chromium: the DOM
# must hold the expected cells, and a screenshot must render. In a window of
# 1280x800, a grid scrolled to its right end must keep its weapon column in
# view and on top, its cells readable, and a cell's title must name the
# selector that answers it and a template. Skipped (77) where Chromium is
# not installed. The screenshot is kept in SHOTS, when given, as
# coverage-page.png (docs/coverage-page.png is one).
# Usage: html_browser_test.sh GRINDLE-CHECK TESTDATA [SHOTS]
program=$1
testdata=$2
shots=$3
# shellcheck source=check/browser.sh
. "$(dirname "$0")/browser.sh"
cp "$testdata/unreachable.txt" "$work/Obits.txt"
cp "$testdata/Varnook.ini" "$work/Varnook.ini"
(cd "$work" && "$program" --html=page.html) >"$work/gnu.txt" 2>"$work/summary.txt"
[ $? -eq 1 ] || { echo "expected status 1"; exit 1; }

# A title holds line breaks: the DOM is searched as one line.
run_browser --dump-dom "file://$work/page.html" | tr '\n' ' ' >"$work/dom.html" || {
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
rows=$(grep -o '<tr><th class="weapon">[^<]*</th><td' "$work/dom.html" | wc -l)
[ "$rows" -eq 34 ] || { echo "expected 34 weapon rows, found $rows"; fail=1; }
# The default run's 1836 deaths, then the 54 of an enemy kill by Suicide,
# which only 'grindle weapon=suicide killertype=e' shows, in a grid of
# their own (its row is named with that run on hover).
cells=$(grep -o '<td id="c-' "$work/dom.html" | wc -l)
[ "$cells" -eq 1890 ] || { echo "expected 1836 + 54 cells, found $cells"; fail=1; }
expect '<h2 id="narrowed">Deaths only narrowed runs show</h2>'
expect '<th class="weapon" title="grindle weapon=suicide killertype=e">Suicide</th>'

# Nothing is fetched: no script, no link to anything outside the page.
if grep -q -e '<script' -e '<link' -e 'src=' "$work/page.html"; then
  echo "the page is not self-contained"; fail=1
fi

# The same page with a probe that scrolls the first grid to its right end
# and writes what it measures into the DOM, on one line.
sed -e '/<\/body>/d' -e '/<\/html>/d' "$work/page.html" >"$work/probe.html"
cat >>"$work/probe.html" <<'EOF'
<script>
var box = document.querySelector("div.scroll");
box.scrollLeft = box.scrollWidth;
var th = box.querySelector("tbody th.weapon"), td = box.querySelector("tbody td");
var b = box.getBoundingClientRect(), t = th.getBoundingClientRect(), c = td.getBoundingClientRect();
var hit = document.elementFromPoint(t.left + 4, t.top + t.height / 2);
var lava = document.getElementById("c-4-1-1-51-2-1").title.split("\n").join(" / ");
document.body.insertAdjacentHTML("beforeend", "<pre id=probe>" + [
  "scrolled=" + (box.scrollLeft > 0), "weapon-left=" + Math.round(t.left - b.left),
  "weapon-on-top=" + (hit === th || th.contains(hit)),
  "cell=" + Math.round(c.width) + "x" + Math.round(c.height),
  "font=" + getComputedStyle(td).fontSize, "title=" + lava].join(" ") + "</pre>");
</script>
</body>
</html>
EOF
run_browser --window-size=1280,800 --dump-dom "file://$work/probe.html" >"$work/probe.dom" || {
  cat "$work/browser.err"; exit 1; }
probe=$(sed -n 's|.*<pre id="probe">\(.*\)</pre>.*|\1|p' "$work/probe.dom")
echo "measured: $probe"
measure() {
  echo "$probe" | grep -q -- "$1" || { echo "not in the measures: $1"; fail=1; }
}
measure 'scrolled=true weapon-left=0 weapon-on-top=true'
# At least 20 by 16 pixels and 12-pixel text: readable without zooming.
cell=$(echo "$probe" | sed -n 's/.*cell=\([0-9]*\)x\([0-9]*\).*/\1 \2/p')
set -- $cell
[ "${1:-0}" -ge 20 ] && [ "${2:-0}" -ge 16 ] || { echo "cells too small: $cell"; fail=1; }
font=$(echo "$probe" | sed -n 's/.*font=\([0-9]*\)px.*/\1/p')
[ "${font:-0}" -ge 12 ] || { echo "text too small: ${font}px"; fail=1; }
measure 'title=killer male, victim male, Quad, normal / line 5: : World \* \* \* \* \* / \$V died'

run_browser --screenshot="$work/shot.png" --window-size=1280,800 --virtual-time-budget=2000 \
  "file://$work/page.html" || {
  cat "$work/browser.err"; exit 1; }
[ -s "$work/shot.png" ] || { echo "no screenshot"; fail=1; }
if [ -n "$shots" ] && [ -s "$work/shot.png" ]; then
  mkdir -p "$shots" && cp "$work/shot.png" "$shots/coverage-page.png"
fi
[ $fail -eq 0 ] && echo "HTML page ok in $("$browser" --version 2>/dev/null)"
exit $fail
