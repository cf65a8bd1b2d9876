#!/bin/sh
# SPDX-License-Identifier: MIT
# docs/editors.md's Neovim block, as pasted into init.lua: the first ```lua
# block on a Neovim without vim.lsp.start (0.7), the second on a later one.
# Neovim opens a definition file with findings and a Varnook.ini beside it,
# both get grindle-lsp, and its diagnostics show. Exit 77 (skipped) without
# Neovim.
# Usage: guide_test.sh GRINDLE_LSP SOURCE_DIR WORK_DIR
if ! command -v nvim >/dev/null; then
  echo "skipped: nvim is not installed (Debian package neovim)"
  exit 77
fi
set -e
server=$1 top=$2 work=$3/guide
rm -rf "$work"
mkdir -p "$work/bin" "$work/data"
cp "$server" "$work/bin/grindle-lsp"
awk -v out="$work/block-" '
  $0 == "```lua" { n++; inside = 1; file = out n ".lua"; printf "" >file; next }
  inside && /^```/ { inside = 0; close(file); next }
  inside { print >file }
' "$top/docs/editors.md"
[ -s "$work/block-1.lua" ] && [ -s "$work/block-2.lua" ] ||
  { echo "FAIL docs/editors.md lacks its two Neovim blocks"; exit 1; }
printf ': e rialgun * * * *\n$V was railed\n' >"$work/data/Obits.txt"
printf 'MaxObitMessages=20\n' >"$work/data/Varnook.ini"
cat >"$work/check.lua" <<'EOF2'
-- Picks the block for this Neovim, opens both files and waits for the
-- server's findings.
local work = os.getenv('GUIDE')
local block = vim.lsp.start == nil and 1 or 2
dofile(work .. '/block-' .. block .. '.lua')
vim.cmd('edit ' .. work .. '/data/Obits.txt')
local definitions = vim.api.nvim_get_current_buf()
vim.cmd('edit ' .. work .. '/data/Varnook.ini')
local settings = vim.api.nvim_get_current_buf()
local ok = vim.wait(10000, function() return #vim.diagnostic.get(definitions) > 0 end, 20)
local attached = vim.tbl_count(vim.lsp.buf_get_clients(settings)) == 1 and
  vim.tbl_count(vim.lsp.buf_get_clients(definitions)) == 1 and #vim.lsp.get_active_clients() == 1
io.stdout:write('block ' .. block .. ': ' .. #vim.diagnostic.get(definitions) .. ' findings, ' ..
  (attached and 'one server for both files' or 'not attached as it should be') .. '\n')
vim.cmd((ok and attached) and 'qall!' or 'cquit 1')
EOF2
PATH="$work/bin:$PATH" GUIDE="$work" timeout 60 nvim --headless --clean -n \
  -c "luafile $work/check.lua"
