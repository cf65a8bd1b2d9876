#!/bin/sh
# SPDX-License-Identifier: MIT
# Opens the proof sheet of a small fixture in headless Chromium. The DOM
# must show highlighted text as text in a highlight span (never bytes with
# the top bit set), the welcome text, the join and leave messages and every
# selector with its fields in words and its messages rendered, every link
# must lead to a line of the file shown, and the page must be UTF-8, also
# for a file in Latin-1. The highlight must look highlighted (bold, in its
# colour), and a screenshot must render; it is kept in SHOTS, when given,
# as proof-sheet.png (docs/proof-sheet.png is one). Skipped (77) where
# Chromium is not installed.
# Usage: proof_browser_test.sh GRINDLE-CHECK TESTDATA [SHOTS]
program=$1
testdata=$2
shots=$3
# shellcheck source=check/browser.sh
. "$(dirname "$0")/browser.sh"
mkdir "$work/utf8" "$work/latin1"
cp "$testdata/proof.txt" "$work/utf8/Obits.txt"
cp "$testdata/proof_latin1.txt" "$work/latin1/Obits.txt"
for kind in utf8 latin1; do
  (cd "$work/$kind" && "$program" --proof=proof.html) >/dev/null 2>&1
  [ -s "$work/$kind/proof.html" ] || { echo "no proof sheet for the $kind file"; exit 1; }
done

dom() {
  run_browser --dump-dom "file://$work/$1/proof.html" | tr '\n' ' ' >"$work/$1.dom" || {
    cat "$work/browser.err"; exit 1; }
}
dom utf8
dom latin1

fail=0
expect() {
  grep -qF -- "$2" "$work/$1.dom" || { echo "missing in the $1 DOM: $2"; fail=1; }
}
# Highlighted text as text: in a message, from a Substitution's entry, in a
# UTF-8 word, in a join message, and in a Latin-1 file.
expect utf8 'Victim was toasted to a <span class="hl">crisp</span> by <span class="hl">Killer</span>'
expect utf8 "Victim ate Killer's <span class=\"hl\">rocket</span> at the <span class=\"hl\">café</span>"
expect utf8 '<span class="hl">Player</span> entered the arena'
expect latin1 'Victim fell into the <span class="hl">café</span> fountain'
# The welcome text as the engine hands it over, and its seconds.
expect utf8 'for 8 seconds'
expect utf8 'Welcome to the &lt;b&gt;Rusty Anvil&lt;/b&gt;, café of champions!'
expect utf8 'Player left, and he took the café keys'
# Each selector at its line, its fields in words, a death it answers.
expect utf8 '<h3><code>: Enemy rocket * * * gib</code><a class="from" href="#L11">line 11</a></h3>'
expect utf8 'killed by another player; Rocket Launcher (12); any power; any killer gender; any victim gender; gibbed or mega-gibbed'
expect utf8 'Rendered for a death it answers: death by another player by Rocket Launcher, killer male, victim male, quad damage, body gib'
expect utf8 'Victim blew himself up</span><a class="from" href="#L17">line 17</a>'
selectors=$(grep -o '<div class="selector"' "$work/utf8.dom" | wc -l)
[ "$selectors" -eq 4 ] || { echo "expected 4 selectors, found $selectors"; fail=1; }
for kind in utf8 latin1; do
  # Every link leads to a line of the file.
  for target in $(grep -o 'href="#L[0-9]*"' "$work/$kind.dom" | sed 's/href="#\(L[0-9]*\)"/\1/' | sort -u); do
    grep -q "<tr id=\"$target\">" "$work/$kind.dom" || { echo "$kind: no line $target"; fail=1; }
  done
  # UTF-8 throughout: no byte of a highlighted character, no replacement.
  iconv -f UTF-8 -t UTF-8 "$work/$kind/proof.html" >/dev/null 2>&1 ||
    { echo "the $kind proof sheet is not UTF-8"; fail=1; }
  if grep -q "$(printf '\357\277\275')" "$work/$kind.dom"; then
    echo "the $kind proof sheet shows a replacement character"; fail=1
  fi
  if grep -q -e '<script' -e '<link' -e 'src=' "$work/$kind/proof.html"; then
    echo "the $kind proof sheet is not self-contained"; fail=1
  fi
done

# How a highlight looks, measured in the page.
sed -e '/<\/body>/d' -e '/<\/html>/d' "$work/utf8/proof.html" >"$work/utf8/probe.html"
cat >>"$work/utf8/probe.html" <<'EOF'
<script>
var hl = document.querySelector("li span.hl"), plain = hl.parentNode;
var s = getComputedStyle(hl), p = getComputedStyle(plain);
document.body.insertAdjacentHTML("beforeend", "<pre id=probe>" + [
  "text=" + hl.textContent, "weight=" + s.fontWeight, "plain-weight=" + p.fontWeight,
  "colour=" + s.color.split(" ").join(""), "plain-colour=" + p.color.split(" ").join("")
  ].join(" ") + "</pre>");
</script>
</body>
</html>
EOF
run_browser --window-size=1000,900 --dump-dom "file://$work/utf8/probe.html" >"$work/probe.dom" || {
  cat "$work/browser.err"; exit 1; }
probe=$(sed -n 's|.*<pre id="probe">\(.*\)</pre>.*|\1|p' "$work/probe.dom")
echo "measured: $probe"
echo "$probe" | grep -q 'text=Player weight=700 plain-weight=400 colour=rgb(179,38,30) plain-colour=rgb(34,34,34)' ||
  { echo "the highlight does not look highlighted"; fail=1; }

run_browser --screenshot="$work/shot.png" --window-size=1000,1100 --virtual-time-budget=2000 \
  "file://$work/utf8/proof.html" || {
  cat "$work/browser.err"; exit 1; }
[ -s "$work/shot.png" ] || { echo "no screenshot"; fail=1; }
if [ -n "$shots" ] && [ -s "$work/shot.png" ]; then
  mkdir -p "$shots" && cp "$work/shot.png" "$shots/proof-sheet.png"
fi
[ $fail -eq 0 ] && echo "proof sheet ok in $("$browser" --version 2>/dev/null)"
exit $fail
