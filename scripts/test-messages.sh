#!/bin/sh
# SPDX-License-Identifier: MIT
# Holds docs/messages.md to the messages in the code: every piece of text
# that grindle, the engine, grindle-check and grindle-lsp can print (the
# words between a format's conversions, each line of a usage text) must
# stand in docs/messages.md as written, and so must the name of every kind
# of finding that grindle-check knows. The texts are read where the code
# keeps them:
# - the engine: its table of problem shapes (obit/log.cc), the words of
#   every problem it reports and every line it prints or logs (the call
#   sites in obit/), its settings warnings, its no-match texts, and the model
#   gender table's messages (gender/model.cc);
# - grindle: its argument messages, usage text and report lines
#   (driver/run.cc, driver/report.cc) and the report's section names
#   (text/codes.cc);
# - grindle-check: every text of its messages, summary and usage (check/);
# - grindle-lsp: its protocol errors and code action titles (lsp/).
# Usage: test-messages.sh TOP GRINDLE-CHECK [--list]; --list prints the
# pieces instead of checking them.
top=$1
program=$2
doc="$top/docs/messages.md"

# literals MODE PATTERN FILE...: the string literals of the files, one per
# line, escapes kept; comments, #include lines and static_asserts left out.
# MODE all: every literal; calls: those of the statements that begin on a
# line matching PATTERN and end at the first line ending in ';'; block:
# those from a line matching PATTERN to the first line starting with '}'.
literals() {
  mode=$1 pattern=$2
  shift 2
  awk -v mode="$mode" -v pattern="$pattern" '
    function scan(line,    c, lit) {
      while (length(line) > 0) {
        c = substr(line, 1, 1)
        if (substr(line, 1, 2) == "//") return
        if (c == "\047") {
          line = substr(line, substr(line, 2, 1) == "\\" ? 5 : 4)
          continue
        }
        if (c == "\"") {
          lit = ""
          line = substr(line, 2)
          while (length(line) > 0 && substr(line, 1, 1) != "\"") {
            if (substr(line, 1, 1) == "\\") { lit = lit substr(line, 1, 2); line = substr(line, 3) }
            else { lit = lit substr(line, 1, 1); line = substr(line, 2) }
          }
          line = substr(line, 2)
          print lit
          continue
        }
        line = substr(line, 2)
      }
    }
    FNR == 1 { inside = 0; assert = 0 }
    /^[ \t]*#/ { next }
    /static_assert/ { assert = 1 }
    assert { if ($0 ~ /;[ \t]*$/) assert = 0; next }
    mode == "all" { scan($0); next }
    mode == "calls" && !inside && $0 ~ pattern { inside = 1 }
    mode == "block" && !inside && $0 ~ pattern { inside = 1 }
    inside {
      scan($0)
      if (mode == "calls" && $0 ~ /;[ \t]*$/) inside = 0
      if (mode == "block" && $0 ~ /^}/) inside = 0
    }
  ' "$@"
}

# The pieces of the literals on standard input: split at line feeds and at
# printf conversions, trimmed, kept when they hold two words or more and are
# no JSON or HTML.
pieces() {
  awk '
    {
      s = $0
      gsub(/\\"/, "\"", s); gsub(/\\t/, " ", s); gsub(/\\\\/, "\\", s)
      gsub(/%%/, "\001", s)
      gsub(/\\n/, "\n", s)
      gsub(/%[-+ #0-9.*]*[dsuc]/, "\n", s)
      gsub(/\001/, "%", s)
      n = split(s, parts, "\n")
      for (i = 1; i <= n; i++) {
        p = parts[i]
        sub(/^[ \t]+/, "", p); sub(/[ \t]+$/, "", p)
        if (p ~ /[{}<>]/ || p ~ /-$/) continue
        if (p !~ /[A-Za-z][A-Za-z\047]+[^A-Za-z]+[A-Za-z][A-Za-z]/) continue
        print p
      }
    }'
}

all_pieces() {
  {
    literals block '^constexpr ProblemShape kShapes' "$top/obit/log.cc"
    literals calls '(ReportProblem|ReportWarning|ReportUncountedError|PrintOutput|WriteLog)\(' \
      $(ls "$top"/obit/*.cc | grep -v -e '_test\.cc$' -e '/log\.cc$')
    literals block '^constexpr Setting kSettings' "$top/obit/settings.cc"
    literals block '^const char\* NoMatchText' "$top/obit/choose.cc"
    literals calls 'Print\(' "$top/gender/model.cc"
    literals all '' "$top/driver/run.cc" "$top/driver/report.cc"
    literals block '^constexpr DeathSection kDeathSections' "$top/text/codes.cc"
    literals all '' "$top/check/analyze.cc" "$top/check/silence.cc" "$top/check/settings.cc" \
      "$top/check/explain.cc" "$top/check/coverage.cc" "$top/check/cli.cc" "$top/check/check.cc" \
      "$top/check/encoding.cc" "$top/check/mistakes.cc"
    literals calls '(RpcError|RespondError|"title")' "$top/lsp/server.cc" "$top/lsp/features.cc"
  } | pieces | sort -u
}

if [ "$3" = --list ]; then
  all_pieces
  exit 0
fi
[ -f "$doc" ] || { echo "no $doc"; exit 1; }
missing=0
count=0
pieces_file=$(mktemp)
trap 'rm -f "$pieces_file"' EXIT
all_pieces >"$pieces_file"
while IFS= read -r piece; do
  count=$((count + 1))
  grep -qF -- "$piece" "$doc" || { echo "not in docs/messages.md: $piece"; missing=1; }
done <"$pieces_file"
[ "$count" -ge 100 ] || { echo "only $count pieces read from the code: is the scan broken?"; exit 1; }
# Every kind of finding, as grindle-check lists them in a SARIF log.
kinds=$(printf '' | "$program" --format=sarif - 2>/dev/null |
  sed -n 's/^ *{"id": "\([a-z-]*\)".*/\1/p')
[ -n "$kinds" ] || { echo "grindle-check listed no kinds"; exit 1; }
for kind in $kinds; do
  count=$((count + 1))
  grep -qF -- "\`$kind\`" "$doc" || { echo "kind not in docs/messages.md: $kind"; missing=1; }
done
[ $missing -eq 0 ] && echo "docs/messages.md holds all $count pieces and kinds of the code"
exit $missing
