#!/bin/sh
# SPDX-License-Identifier: MIT
# grindle-lsp in a real editor: headless Neovim opens testdata/Obits.txt
# through its built-in LSP client (nvim_test.lua). Exit 77 (skipped) when
# Neovim is not installed.
# Usage: nvim_test.sh GRINDLE_LSP LSP_SOURCE_DIR
if ! command -v nvim >/dev/null; then
  echo "skipped: nvim is not installed (Debian package neovim)"
  exit 77
fi
export GRINDLE_LSP="$1" GRINDLE_FIXTURE="$2/testdata/Obits.txt"
# -n: no swap file beside the fixture.
exec timeout 60 nvim --headless --clean -u NONE -n -c "luafile $2/nvim_test.lua"
