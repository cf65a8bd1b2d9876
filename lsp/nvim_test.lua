-- SPDX-License-Identifier: MIT
-- Opens testdata/Obits.txt in headless Neovim through its own LSP client,
-- started on grindle-lsp, and checks what an author would see: the
-- diagnostics, a hover, a jump to a definition, the outline, the folds and
-- a rename that Neovim applies to the buffer.
-- Run by nvim_test.sh: nvim --headless --clean -u NONE -n -c "luafile nvim_test.lua",
-- with GRINDLE_LSP naming the server and GRINDLE_FIXTURE the file.
local server = os.getenv('GRINDLE_LSP')
local fixture = os.getenv('GRINDLE_FIXTURE')
local failures = 0

local function check(ok, what)
  if not ok then
    failures = failures + 1
    io.stderr:write('FAIL ' .. what .. '\n')
  end
end

local function main()
  vim.cmd('edit ' .. vim.fn.fnameescape(fixture))
  local buffer = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({
    cmd = { server },
    root_dir = vim.fn.fnamemodify(fixture, ':h'),
  })
  check(client ~= nil, 'the client starts')
  if not client then return end
  vim.lsp.buf_attach_client(buffer, client)

  -- Diagnostics, as grindle-check gives them, at their 0-based lines.
  local published = vim.wait(5000, function() return #vim.diagnostic.get(buffer) >= 5 end, 20)
  check(published, 'five diagnostics are published')
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do
    found[d.lnum .. ' ' .. d.message] = d.severity
  end
  local expected = {
    ['6 Substitution \'unused\' is never used: no template refers to %unused% and no [unused] line copies it'] = vim.diagnostic.severity.WARN,
    ['14 Parse Error in WeaponType; value = \'rialgun\'; did you mean \'railgun\'?'] = vim.diagnostic.severity.ERROR,
    ['15 Substitution \'fred\' not defined!'] = vim.diagnostic.severity.ERROR,
    ['17 Can\'t understand $ specifier starting with \'$N\'; \'$N\' is a join and leave specifier: did you mean \'$V\' or \'$K\'?'] = vim.diagnostic.severity.ERROR,
    ['20 Couldn\'t understand command.'] = vim.diagnostic.severity.ERROR,
  }
  for key, severity in pairs(expected) do
    check(found[key] == severity, 'diagnostic ' .. key)
  end

  local function request(method, line, character)
    local params = {
      textDocument = { uri = vim.uri_from_bufnr(buffer) },
      position = { line = line, character = character },
    }
    local answers = vim.lsp.buf_request_sync(buffer, method, params, 5000)
    local answer = answers and answers[client]
    check(answer ~= nil and answer.err == nil, method .. ' is answered')
    return answer and answer.result
  end

  -- Hover on %pal%: the Substitution and its entries.
  local hover = request('textDocument/hover', 9, 9)
  check(hover and hover.contents.value:find('`[pal]` at line 4, 2 entries', 1, true),
        'hover names the Substitution: ' .. vim.inspect(hover))

  -- From the [pal] copy under a selector to the '[' line that begins it.
  local definition = request('textDocument/definition', 13, 2)
  check(definition and definition.range.start.line == 3 and
        definition.uri == vim.uri_from_bufnr(buffer),
        'definition is the [pal] line: ' .. vim.inspect(definition))

  -- The outline: the Substitutions section with its two Substitutions.
  local symbols = request('textDocument/documentSymbol', 0, 0)
  check(symbols and symbols[1].name == ':Substitutions' and #symbols[1].children == 2 and
        symbols[1].children[1].name == '[pal]',
        'the outline begins with the Substitutions: ' .. vim.inspect(symbols and symbols[1]))

  -- Folds: the Substitutions section, lines 2 to 7.
  local folds = request('textDocument/foldingRange', 0, 0) or {}
  local folded = false
  for _, f in ipairs(folds) do folded = folded or (f.startLine == 2 and f.endLine == 7) end
  check(folded, 'the Substitutions section folds: ' .. vim.inspect(folds))

  -- Rename %pal% to mate: Neovim applies the edit to the buffer, and every
  -- use changes, the [pal] copy under a selector and its definition too.
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = 9, character = 9 },
    newName = 'mate',
  }
  local answers = vim.lsp.buf_request_sync(buffer, 'textDocument/rename', params, 5000)
  local edit = answers and answers[client] and answers[client].result
  check(edit ~= nil, 'rename is answered: ' .. vim.inspect(answers))
  if edit then
    vim.lsp.util.apply_workspace_edit(edit, 'utf-16')
    local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
    check(lines[4] == '[mate]' and lines[14] == '[mate]' and
          lines[10] == "$V met %mate%'s rocket, said $SHEK",
          'the rename changed every use: ' .. vim.inspect(lines))
  end

  vim.lsp.stop_client(client)
  vim.wait(2000, function() return vim.lsp.client_is_stopped(client) end, 20)
end

-- A Lua error fails the test at once instead of leaving Neovim waiting.
local ok, err = pcall(main)
check(ok, tostring(err))
if failures > 0 then
  vim.cmd('cquit 1')
end
vim.cmd('qall!')
