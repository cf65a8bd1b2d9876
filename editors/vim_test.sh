#!/bin/sh
# SPDX-License-Identifier: MIT
# The Vim syntax and filetype rule as installed: installs the editor files
# of the build folder $1 into a scratch prefix; then headless Neovim finds
# them where Debian's Neovim looks (share/nvim/site), Vim where Debian's
# Vim looks (share/vim/vimfiles), and vim_test.vim reads the fixture with
# them in each that is installed. Exit 77 (skipped) with neither.
# Usage: vim_test.sh BUILD_DIR EDITORS_SOURCE_DIR
if ! command -v nvim >/dev/null && ! command -v vim >/dev/null; then
  echo "skipped: neither nvim nor vim is installed (Debian packages neovim, vim)"
  exit 77
fi
set -e
prefix="$1/editors/vim-test-prefix"
rm -rf "$prefix"
cmake --install "$1" --prefix "$prefix" --component editors >/dev/null
export GRINDLE_FIXTURE="$2/testdata" GRINDLE_FIXTURE_OUT="$1/editors/vim-test-failures"
failed=0
# Runs the editor $1 with the folder $2 first in its runtime path.
Run() {
  rm -f "$GRINDLE_FIXTURE_OUT"
  # -n: no swap file beside the fixture.
  timeout 60 "$1" -N -u NONE -i NONE -n -es --cmd "set rtp^=$2" \
    -c 'filetype on' -S "$GRINDLE_FIXTURE/../vim_test.vim" </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$GRINDLE_FIXTURE_OUT" ]; then
    echo "FAIL $1 did not finish vim_test.vim"
    failed=1
  elif [ -s "$GRINDLE_FIXTURE_OUT" ]; then
    sed "s|^|FAIL $1: |" "$GRINDLE_FIXTURE_OUT"
    failed=1
  else
    echo "$1: every place of pieces.txt has its group"
  fi
}
if command -v nvim >/dev/null; then Run nvim "$prefix/share/nvim/site"; fi
if command -v vim >/dev/null; then Run vim "$prefix/share/vim/vimfiles"; fi
exit $failed
