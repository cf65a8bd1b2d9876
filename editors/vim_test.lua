-- SPDX-License-Identifier: MIT
-- The Vim syntax in headless Neovim: testdata/Obits.txt gets the file type
-- grindle from the installed filetype rule, and each place that
-- testdata/pieces.txt names has the syntax group it says.
-- Run by vim_test.sh, with GRINDLE_FIXTURE naming the folder testdata/.
local folder = os.getenv('GRINDLE_FIXTURE')
local failures = 0

local function fail(what)
  failures = failures + 1
  io.stderr:write('FAIL ' .. what .. '\n')
end

local function main()
  vim.cmd('syntax on')
  vim.cmd('edit ' .. vim.fn.fnameescape(folder .. '/Obits.txt'))
  if vim.bo.filetype ~= 'grindle' then fail('the file type is ' .. vim.bo.filetype) end
  local rows = 0
  for row in io.lines(folder .. '/pieces.txt') do
    local line, character, _, group = row:match('^(%d+) (%d+) (%S+) (%S+)')
    if line then
      rows = rows + 1
      local id = vim.fn.synID(tonumber(line) + 1, tonumber(character) + 1, 0)
      local name = vim.fn.synIDattr(id, 'name')
      -- A section's own region is no group of a piece.
      if name == '' or name:match('^grindle%u%l+Section$') or name == 'grindleSelector' or
          name == 'grindleSubstitutions' or name == 'grindleJoin' then
        name = '-'
      end
      if name ~= group then
        fail(string.format('%s:%s is %s, not %s', line, character, name, group))
      end
    end
  end
  if rows < 10 then fail('pieces.txt has only ' .. rows .. ' rows') end
  vim.cmd('edit ' .. vim.fn.fnameescape(folder .. '/Varnook.ini'))
  if vim.bo.filetype ~= 'dosini' then fail('Varnook.ini is ' .. vim.bo.filetype) end
end

local ok, err = pcall(main)
if not ok then fail(tostring(err)) end
if failures > 0 then vim.cmd('cquit 1') end
vim.cmd('qall!')
