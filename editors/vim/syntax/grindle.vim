" SPDX-License-Identifier: MIT
" Vim syntax for grindle's definition file (Obits.txt), read as the loader
" reads it: a '#' line is a comment everywhere; a ':' line is a command, and
" the lines up to the next ':' line mean what that command makes of them.
" The same pieces as grindle-lsp's semantic tokens, by the same names:
"   grindleComment     '#' lines                         comment
"   grindleIgnored     text the loader reads past        comment
"   grindleCommand     ':' and a command word            keyword
"   grindleBadCommand  a ':' line that is no command     keyword, deprecated
"   grindleNumber      the seconds after :Welcome        number
"   grindleField       a selector's six fields           enumMember
"   grindleDefinition  the name that begins a Substitution  variable, declaration
"   grindleCopy        [name] under a selector           variable
"   grindleReference   %name%                            variable
"   grindleSpecifier   a '$' specifier of the template's kind  macro
"   grindleBadSpecifier  a '$' that begins none           macro, deprecated
"   grindleMarker      <b> and </b>                      decorator
"   grindleHighlighted the text between them             string
"   grindleWelcome     the welcome text                  string, documentation
"   grindlePiece       from the 256th byte of a line on, which the loader
"                      reads as a line of its own        modification
" Whether a field is one its reader knows, Vim does not tell; grindle-lsp
" does (deprecated).
if exists('b:current_syntax')
  finish
endif

syn case ignore

" Templates of obituaries (under a selector, and Substitution entries) and
" of join and leave messages: their specifiers, references and markup.
syn match grindleBadSpecifier /\$/ contained
syn match grindleSpecifier /\$\%(herselfv\|herselfk\|hisk\|hisv\|himk\|himv\|shek\|shev\|v\|k\|q\|g\)/ contained
syn match grindleJoinSpecifier /\$\%(herself\|him\|his\|she\|n\)/ contained
syn match grindleReference /%[^%]*%/ contained
syn match grindleMarker /<\/b>/ contained
syn region grindleHighlighted matchgroup=grindleMarker start=/<b>/ end=/<\/b>\|$/ oneline contained contains=grindleBadSpecifier,grindleSpecifier,grindleReference
syn region grindleJoinHighlighted matchgroup=grindleMarker start=/<b>/ end=/<\/b>\|$/ oneline contained contains=grindleBadSpecifier,grindleJoinSpecifier,grindleReference
syn cluster grindleTemplate contains=grindleBadSpecifier,grindleSpecifier,grindleReference,grindleMarker,grindleHighlighted
syn cluster grindleJoinTemplate contains=grindleBadSpecifier,grindleJoinSpecifier,grindleReference,grindleMarker,grindleJoinHighlighted

syn match grindleComment /^#.*/ contained
syn match grindleTopComment /^#.*/

" The command lines. The words are prefixes, tried in the engine's order
" (End, Welcome, Connect, Disconnect, Substitutions, Include); whatever
" follows them is read past, except the seconds after Welcome.
syn match grindleCommand /^:\%(end\|include\)/ nextgroup=grindleIgnored
syn match grindleBadCommand /^:\%(end\|welcome\|connect\|disconnect\|substitutions\|include\| \)\@!.*/
syn match grindleIgnored /.*/ contained
syn match grindleSectionCommand /^:\%(connect\|disconnect\|substitutions\)/ contained nextgroup=grindleIgnored
syn match grindleWelcomeLine /^:welcome.*/ contained contains=grindleWelcomeCommand,grindleNumber
syn match grindleWelcomeCommand /^:welcome/ contained
syn match grindleNumber /\%(^:welcome[ \t]*[+-]\=\)\@<=\d\+/ contained

" A selector line: ':', a blank, six fields one separator apart, and what
" follows the sixth.
syn match grindleSelectorLine /^: .*/ contained contains=grindleColon,grindleField,grindleAfterFields
syn match grindleColon /^:/ contained
syn match grindleField /\%(^: \%([^ \t]*[ \t]\)\{0,5}\)\@<=[^ \t]\+/ contained
syn match grindleAfterFields /\%(^: \%([^ \t]*[ \t]\)\{6}\)\@<=.*/ contained

" The sections, each from its command line (where the region's own items
" start, me=s) to the end of the line before the next ':' line.
syn region grindleSelector start=/^: /me=s end=/\n\ze:/ contains=grindleSelectorLine,grindleComment,grindleCopyLine,@grindleTemplate
syn match grindleCopyLine /^\[.*/ contained contains=grindleCopy
syn match grindleCopy /\%(^\[\)\@<=[^\]]*/ contained nextgroup=grindleIgnored

syn region grindleSubstitutions start=/^:substitutions/me=s end=/\n\ze:/ contains=grindleSectionCommand,grindleComment,grindleNameLine,@grindleTemplate
syn match grindleNameLine /^\[.*/ contained contains=grindleDefinition
syn match grindleDefinition /\%(^\[\)\@<=[^\]]*/ contained nextgroup=grindleIgnored

syn region grindleJoin start=/^:\%(connect\|disconnect\)/me=s end=/\n\ze:/ contains=grindleSectionCommand,grindleComment,@grindleJoinTemplate

syn region grindleWelcomeSection start=/^:welcome/me=s end=/\n\ze:/ contains=grindleWelcomeLine,grindleComment,grindleWelcome
syn match grindleWelcome /^[^#:].*/ contained

" The loader reads 255 bytes at a time: the rest of a longer line is read
" as a line of its own.
syn match grindlePiece /\%>255c.*/ containedin=ALL

hi def link grindleComment Comment
hi def link grindleTopComment grindleComment
hi def link grindleIgnored Comment
hi def link grindleAfterFields grindleIgnored
hi def link grindleCommand Statement
hi def link grindleSectionCommand grindleCommand
hi def link grindleWelcomeCommand grindleCommand
hi def link grindleWelcomeLine grindleIgnored
hi def link grindleColon grindleCommand
hi def link grindleBadCommand Error
hi def link grindleNumber Number
hi def link grindleField Constant
hi def link grindleDefinition Identifier
hi def link grindleCopy Identifier
hi def link grindleReference Identifier
hi def link grindleSpecifier Macro
hi def link grindleBadSpecifier Error
hi def link grindleJoinSpecifier grindleSpecifier
hi def link grindleMarker Delimiter
hi def link grindleHighlighted Underlined
hi def link grindleJoinHighlighted grindleHighlighted
hi def link grindleWelcome String
hi def link grindlePiece Error

syn sync fromstart

let b:current_syntax = 'grindle'
