#!/bin/sh
# SPDX-License-Identifier: MIT
# The Vim syntax and filetype rule as installed: installs the editor files
# of the build folder $1 into a scratch prefix, then headless Neovim finds
# them where Debian's Neovim looks (share/nvim/site) and vim_test.lua reads
# the fixture with them. Exit 77 (skipped) without Neovim.
# Usage: vim_test.sh BUILD_DIR EDITORS_SOURCE_DIR
if ! command -v nvim >/dev/null; then
  echo "skipped: nvim is not installed (Debian package neovim)"
  exit 77
fi
set -e
prefix="$1/editors/vim-test-prefix"
rm -rf "$prefix"
cmake --install "$1" --prefix "$prefix" --component editors >/dev/null
for dir in "$prefix/share/vim/vimfiles" "$prefix/share/nvim/site"; do
  for file in syntax/grindle.vim ftdetect/grindle.vim; do
    [ -f "$dir/$file" ] || { echo "FAIL $dir/$file is not installed"; exit 1; }
  done
done
export GRINDLE_FIXTURE="$2/testdata"
# -n: no swap file beside the fixture.
timeout 60 nvim --headless --clean -u NONE -n --cmd "set rtp^=$prefix/share/nvim/site" \
  -c "luafile $2/vim_test.lua"
echo "vim syntax: every place of pieces.txt has its group"
