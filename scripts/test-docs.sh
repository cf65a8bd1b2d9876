#!/bin/sh
# SPDX-License-Identifier: MIT
# Holds the docs to what they show:
# - every ```c and ```cpp block of docs/embedding.md compiles on its own
#   (C99 and C++20, warnings as errors) against an installed prefix, every
#   ```cmake block configures and builds as a project's CMakeLists.txt, and
#   the ```sh pkg-config recipes build the example hosts and game module,
#   /opt/grindle read as that prefix (and its lib/pkgconfig as the prefix's
#   pkg-config folder);
# - docs/checking.md's CI recipes: the exit status fails the job on
#   findings, and the SARIF step writes a full log, or fails the job when
#   grindle-check cannot run;
# - docs/checking.md's vim and Emacs recipes visit every finding that has a
#   line, where vim and Emacs are installed;
# - docs/robustness.md's valgrind recipe, where valgrind is installed;
# - README's list of what scripts/run-tests.sh runs names its stages in the
#   script's order;
# - docs/quick-start.md and docs/definition-file.md as written: each file
#   they show is saved, each command of their ```console blocks run with the
#   installed programs, in one folder per page, and its output compared (the
#   clock fixed, so that the draws are the same).
# The prefix is the one scripts/test-hosts.sh installs (run first when it is
# missing). Everything goes under build-docs/.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build-docs"
prefix="$top/build-hosts/prefix"
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "test-docs: $*" >&2
  exit 1
}

[ -d "$prefix" ] || "$top/scripts/test-hosts.sh" >/dev/null

# extract FILE LANG: writes each ```LANG block of FILE to $work/LANG-N.
extract() {
  awk -v lang="$2" -v out="$work/$2-" '
    $0 == "```" lang { n++; inside = 1; file = out n; printf "" >file; next }
    inside && /^```/ { inside = 0; close(file); next }
    inside { print >file }
  ' "$1"
}

# compile_blocks KIND NAME COMPILER...: every extracted KIND block of
# docs/embedding.md compiles on its own with COMPILER and its flags.
compile_blocks() {
  kind=$1 name=$2
  shift 2
  for snippet in "$work/$kind"-*; do
    "$@" -c "$snippet" -o "$snippet.o" ||
      fail "docs/embedding.md: $name block $(basename "$snippet") does not compile"
    count=$((count + 1))
  done
}

embedding_snippets() {
  extract "$top/docs/embedding.md" c
  extract "$top/docs/embedding.md" cpp
  extract "$top/docs/embedding.md" cmake
  extract "$top/docs/embedding.md" sh
  include="-I$prefix/include/grindle"
  count=0
  compile_blocks c C gcc -std=c99 -Wall -Wextra -Werror "$include" -x c
  compile_blocks cpp C++ g++ -std=c++20 -Wall -Wextra -Werror "$include" -x c++
  for snippet in "$work"/cmake-*; do
    project="$snippet.project"
    mkdir -p "$project"
    { echo "cmake_minimum_required(VERSION 3.20)"; echo "project(server C CXX)"
      cat "$snippet"; } >"$project/CMakeLists.txt"
    printf '#include "obit/obit.h"\nint main() { grindle::obit::InitObitState(); }\n' >"$project/server.cc"
    # The game module of the shared-object recipe.
    printf '#include "obit/obit_c.h"\nconst char* GameVersion(void) { return obit_version(); }\n' \
      >"$project/game.c"
    cmake -S "$project" -B "$project/build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null &&
      cmake --build "$project/build" >/dev/null ||
      fail "docs/embedding.md: CMake block $(basename "$snippet") does not build"
    count=$((count + 1))
  done
  for snippet in "$work"/sh-*; do
    recipe="$snippet.run"
    mkdir -p "$recipe"
    cp "$top/examples/host/host.c" "$recipe/server.c"
    cp "$top/examples/host/host.cc" "$recipe/server.cc"
    cp "$top/examples/host/module/game_module.c" "$recipe/game.c"
    # The prefix's library folder may be Debian's multiarch one.
    pcdir=$(dirname "$(find "$prefix" -name grindle.pc)")
    sed -e "s|/opt/grindle/lib/pkgconfig|$pcdir|g" -e "s|/opt/grindle|$prefix|g" \
      "$snippet" >"$recipe/recipe.sh"
    (cd "$recipe" && sh -e recipe.sh) >/dev/null ||
      fail "docs/embedding.md: shell block $(basename "$snippet") fails"
    count=$((count + 1))
  done
  echo "test-docs: the $count code blocks of docs/embedding.md build"
}

# The CI recipes of docs/checking.md, on a file with findings.
checking_recipes() {
  engine="$top/build-hosts/engine"
  program=$(find "$engine" -name grindle-check -type f | head -n 1)
  [ -n "$program" ] || fail "no grindle-check in $engine"
  ci="$work/ci"
  mkdir -p "$ci/data" "$ci/bin"
  cp "$program" "$ci/bin/"
  printf ': Enemy plasma * * * *\n$V died\n' >"$ci/data/Obits.txt"
  step=$(sed -n 's/^    - run: //p' "$top/docs/checking.md")
  [ -n "$step" ] || fail "docs/checking.md has no SARIF step"
  # The plain step fails on findings.
  if (cd "$ci" && PATH="$ci/bin:$PATH" grindle-check data/Obits.txt >/dev/null); then
    fail "grindle-check data/Obits.txt passed a file with findings"
  fi
  # The SARIF step passes and writes the findings ...
  (cd "$ci" && PATH="$ci/bin:$PATH" sh -ec "$step") || fail "the SARIF step fails on findings"
  grep -q '"ruleId": "selector-field"' "$ci/grindle-check.sarif" ||
    fail "the SARIF step wrote no findings"
  # ... and fails when grindle-check cannot run, rather than upload nothing.
  if (cd "$ci" && PATH=/usr/bin:/bin sh -ec "$step") 2>/dev/null; then
    fail "the SARIF step passes without grindle-check"
  fi
  echo "test-docs: the CI recipes of docs/checking.md behave as it says"
}

# The editor recipes of docs/checking.md, on a file whose findings share a
# line and column, a note among them: vim's :cnext and Emacs' M-g n (after
# the recipe's settings) stop at each finding with a line.
editor_recipes() {
  ed="$work/editors"
  mkdir -p "$ed"
  printf ': Enemy rocket * * * *\n$V was rocketed\n: Self * * * * *\n' >"$ed/Obits.txt"
  findings=$(cd "$ed" && PATH="$ci/bin:$PATH" grindle-check 2>/dev/null |
    grep -c '^Obits.txt:[0-9]*:[0-9]*: ') || true
  [ "$findings" -ge 3 ] || fail "the editor recipes' file has $findings findings"
  if command -v vim >/dev/null; then
    makeprg=$(sed -n 's/^    :set makeprg=\(grindle-check\)$/\1/p' "$top/docs/checking.md")
    [ -n "$makeprg" ] || fail "docs/checking.md has no vim recipe"
    cat >"$ed/walk.vim" <<'EOF'
" How many findings :cnext stops at, from the first to the last.
let visited = []
let list = getqflist()
cfirst
while 1
  let here = getqflist({'idx': 0}).idx
  if index(visited, here) >= 0
    break
  endif
  if list[here - 1].valid
    call add(visited, here)
  endif
  try
    cnext
  catch
    break
  endtry
endwhile
call writefile([len(visited)], 'vim.stops')
qa!
EOF
    (cd "$ed" && PATH="$ci/bin:$PATH" timeout 60 vim -Nu NONE -i NONE -n -es \
      -c "set makeprg=$makeprg" -c 'silent make' -S walk.vim </dev/null >/dev/null 2>&1) || true
    [ "$(cat "$ed/vim.stops" 2>/dev/null)" = "$findings" ] ||
      fail "vim's :cnext does not stop at each of the $findings findings"
  fi
  if command -v emacs >/dev/null; then
    sed -n '/^    (setq compilation-skip/,/^$/s/^    //p' "$top/docs/checking.md" >"$ed/recipe.el"
    [ -s "$ed/recipe.el" ] || fail "docs/checking.md has no Emacs recipe"
    cat >"$ed/walk.el" <<'EOF'
;; M-x compile grindle-check, then M-g n until the last finding.
(let ((buffer (compile "grindle-check")) (stops 0))
  (while (process-live-p (get-buffer-process buffer)) (accept-process-output nil 0.1))
  (condition-case nil
      (while t (next-error) (setq stops (1+ stops)))
    (error nil))
  (princ (format "%d\n" stops)))
EOF
    stops=$(cd "$ed" && PATH="$ci/bin:$PATH" timeout 60 emacs --batch -Q -l recipe.el \
      -l walk.el 2>/dev/null) || true
    [ "$stops" = "$findings" ] ||
      fail "Emacs' M-g n stops $stops times, not at each of the $findings findings"
  fi
  echo "test-docs: the editor recipes of docs/checking.md visit every finding"
}

# The valgrind recipe of docs/robustness.md, as written, in a subshell.
valgrind_recipe() {
  if ! command -v valgrind >/dev/null; then
    echo "test-docs: valgrind not installed, its recipe not run"
    return 0
  fi
  sed -n '/^- Memory:/,/^  Result:/s/^      //p' "$top/docs/robustness.md" >"$work/valgrind.sh"
  [ -s "$work/valgrind.sh" ] || fail "docs/robustness.md has no valgrind recipe"
  (cd "$top" && sh -e "$work/valgrind.sh") >"$work/valgrind.out" 2>&1 ||
    fail "the valgrind recipe of docs/robustness.md fails (see $work/valgrind.out)"
  grep -q 'ERROR SUMMARY: 0 errors' "$work/valgrind.out" || fail "valgrind found errors"
  echo "test-docs: the valgrind recipe of docs/robustness.md runs clean"
}

# The stages of a text, one per line, in order: ctest, the threads test,
# fuzz/run.sh and each script (with its argument "asan").
stages() {
  grep -o -e 'ctest' -e 'obit_threads_test' -e 'fuzz/run\.sh' \
    -e 'scripts/[a-z-]*\.sh\( asan\)\{0,1\}' | uniq
}

# README's numbered list after "runs in this order:" against the script.
readme_test_stages() {
  script=$(grep -v '^ *#' "$top/scripts/run-tests.sh" | tr -d '"' | stages)
  readme=$(sed -n '/`\.\/scripts\/run-tests\.sh`, runs in this order:/,/^`\.ci\/run`/p' \
    "$top/README.md" | sed 1d | stages)
  [ -n "$readme" ] || fail "README has no list of what scripts/run-tests.sh runs"
  [ "$script" = "$readme" ] ||
    fail "README lists the stages of scripts/run-tests.sh as: $(echo $readme); the script runs: $(echo $script)"
  echo "test-docs: README lists the stages of scripts/run-tests.sh in its order"
}

# doc_script FILE: a page of docs/ as a shell script. A block
# after "<!-- file: NAME -->" is saved as NAME; in a ```console block each
# "$ command" runs, and the lines after it up to the next command are its
# output (standard output and standard error), compared as they stand.
doc_script() {
  awk '
    function quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
    function finish() {
      if (command == "") return
      print "QS_END"
      printf "( %s ) >\"$QS/out-%d\" 2>&1 || true\n", command, n
      printf "diff -u \"$QS/expected-%d\" \"$QS/out-%d\" || failed %s\n", n, n, quote(command)
      command = ""
    }
    /^<!-- file: .* -->$/ { name = $3; next }
    /^```/ && inside == "" && name != "" {
      inside = "file"; printf "cat >%s <<\047QS_END\047\n", quote(name); next }
    /^```console$/ && inside == "" { inside = "console"; next }
    /^```/ && inside == "file" { print "QS_END"; inside = ""; name = ""; next }
    /^```/ && inside == "console" { finish(); inside = ""; next }
    inside == "file" { print; next }
    inside == "console" && /^\$ / {
      finish(); n++; command = substr($0, 3)
      printf "cat >\"$QS/expected-%d\" <<\047QS_END\047\n", n; next }
    inside == "console" { print }
  ' "$1"
}

# run_doc NAME: docs/NAME as written, in a fresh folder, with the installed
# programs and a clock fixed so that the random draws repeat.
run_doc() {
  qs="$work/run-$1"
  mkdir -p "$qs/folder"
  { echo "failed() { echo \"test-docs: docs/$1: the output of \\\$ \$1 differs (above)\"; status=1; }"
    echo 'status=0'
    doc_script "$top/docs/$1"
    echo 'exit $status'; } >"$qs/run.sh"
  grep -q '^( grindle' "$qs/run.sh" || fail "docs/$1 runs no grindle"
  (cd "$qs/folder" && QS=$qs PATH="$prefix/bin:$PATH" LD_PRELOAD="$work/clock.so" sh "$qs/run.sh") ||
    fail "docs/$1 does not run as written"
  echo "test-docs: docs/$1 runs as written ($(grep -c '^( ' "$qs/run.sh") commands)"
}

# The clock of every run: one second, always the same.
fixed_clock() {
  printf '#include <time.h>\ntime_t time(time_t* t) { if (t) *t = 1000000006; return 1000000006; }\n' \
    >"$work/clock.c"
  cc -shared -fPIC -o "$work/clock.so" "$work/clock.c" || fail "cannot build the fixed clock"
}

readme_test_stages
fixed_clock
run_doc quick-start.md
run_doc definition-file.md
embedding_snippets
checking_recipes
editor_recipes
valgrind_recipe
