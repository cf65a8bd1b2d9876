#!/bin/sh
# SPDX-License-Identifier: MIT
# docs/editors.md's Neovim block, as pasted into init.lua: the first ```lua
# block on a Neovim without vim.lsp.start (0.7), the second on a later one.
# Neovim opens a definition file with findings and a Varnook.ini beside it,
# both get grindle-lsp, and its diagnostics show. Where Emacs has eglot
# (Debian: elpa-eglot), its ```elisp block as an init file: the findings
# show through Flymake, and eglot-rename renames a Substitution. Exit 77
# (skipped) without Neovim.
# Usage: guide_test.sh GRINDLE_LSP SOURCE_DIR WORK_DIR
if ! command -v nvim >/dev/null; then
  echo "skipped: nvim is not installed (Debian package neovim)"
  exit 77
fi
set -e
server=$1 top=$2 work=$3/guide
rm -rf "$work"
mkdir -p "$work/bin" "$work/data"
# A link, not a copy: a shared build's server finds its libraries from
# where it lies.
ln -s "$(cd "$(dirname "$server")" && pwd)/$(basename "$server")" "$work/bin/grindle-lsp"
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

# Emacs in batch, the block as the init file, HOME without the user's files.
if ! command -v emacs >/dev/null || ! HOME="$work" emacs --batch \
  --eval "(progn (package-activate-all) (require 'eglot))" >/dev/null 2>&1; then
  echo "Emacs with eglot is not installed: its block is not run"
  exit 0
fi
mkdir -p "$work/emacs"
sed -n '/^```elisp$/,/^```$/p' "$top/docs/editors.md" | sed '1d;$d' >"$work/emacs/init.el"
printf ':Substitutions\n[pal]\nfriend\n: e rialgun * * * *\n$V met %%pal%%\n' \
  >"$work/emacs/Obits.txt"
cat >"$work/emacs/walk.el" <<'EOF2'
;; Visit the file as a command would, wait for the findings, rename %pal%.
;; An interactive Emacs activates the installed packages (eglot's
;; autoloads) before reading the init file; one in batch does not.
(package-activate-all)
(find-file "Obits.txt")
(run-hooks 'post-command-hook)
(let ((tries 0))
  (while (and (< tries 100) (null (flymake-diagnostics)))
    (when (bound-and-true-p flymake-mode) (flymake-start))
    (accept-process-output nil 0.1)
    (setq tries (1+ tries))))
(goto-char (point-min))
(search-forward "%pa")
(eglot-rename "mate")
(princ (format "%d findings\n%s" (length (flymake-diagnostics)) (buffer-string)))
EOF2
(cd "$work/emacs" && PATH="$work/bin:$PATH" HOME="$work/emacs" timeout 60 emacs --batch \
  -l init.el -l walk.el >out.txt 2>err.txt) || true
if ! grep -q '^[1-9][0-9]* findings$' "$work/emacs/out.txt" ||
  ! grep -qx '\[mate\]' "$work/emacs/out.txt" || ! grep -qx '$V met %mate%' "$work/emacs/out.txt"; then
  echo "FAIL the Emacs block: $(cat "$work/emacs/out.txt" "$work/emacs/err.txt" | tail -n 5)"
  exit 1
fi
echo "Emacs block: $(head -n 1 "$work/emacs/out.txt"), and the rename"
