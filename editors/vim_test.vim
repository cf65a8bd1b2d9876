" SPDX-License-Identifier: MIT
" The Vim syntax in headless Vim or Neovim: testdata/Obits.txt gets the file
" type grindle from the installed filetype rule, and each place that
" testdata/pieces.txt names has the syntax group it says; Varnook.ini is
" dosini. Run by vim_test.sh, with GRINDLE_FIXTURE naming testdata/; writes
" its failures to $GRINDLE_FIXTURE_OUT, one a line.
let s:folder = $GRINDLE_FIXTURE
let s:failures = []
" A section's own region is no group of a piece.
let s:sections = ['', 'grindleSelector', 'grindleSubstitutions', 'grindleJoin',
      \ 'grindleWelcomeSection']
syntax on
execute 'edit ' . fnameescape(s:folder . '/Obits.txt')
if &filetype !=# 'grindle'
  call add(s:failures, 'the file type is ' . &filetype)
endif
let s:rows = 0
for s:row in readfile(s:folder . '/pieces.txt')
  let s:fields = split(s:row)
  if s:row =~# '^#' || len(s:fields) < 4
    continue
  endif
  let s:rows += 1
  let s:name = synIDattr(synID(s:fields[0] + 1, s:fields[1] + 1, 0), 'name')
  if index(s:sections, s:name) >= 0
    let s:name = '-'
  endif
  if s:name !=# s:fields[3]
    call add(s:failures, s:fields[0] . ':' . s:fields[1] . ' is ' . s:name . ', not ' . s:fields[3])
  endif
endfor
if s:rows < 10
  call add(s:failures, 'pieces.txt has only ' . s:rows . ' rows')
endif
execute 'edit ' . fnameescape(s:folder . '/Varnook.ini')
if &filetype !=# 'dosini'
  call add(s:failures, 'Varnook.ini is ' . &filetype)
endif
call writefile(s:failures, $GRINDLE_FIXTURE_OUT)
qall!
