" SPDX-License-Identifier: MIT
" grindle's definition file, and its settings file (key=value lines and '#'
" comments, which Vim's own dosini syntax shows). Vim's rule for *.txt runs
" first, so this one sets the file type outright.
au BufNewFile,BufRead Obits.txt set filetype=grindle
au BufNewFile,BufRead Varnook.ini set filetype=dosini
