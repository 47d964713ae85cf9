" Vim syntax file
" Language: VUR rule file (*.rul): one fact a line, kind(field,...)
if exists("b:current_syntax")
  finish
endif
scriptencoding utf-8

" Any other kind name is refused by the loader (error 1407); the known ones come after, so
" that they win where both match.
syn match rulUnknownKind /^[^(),\]]\+/
syn match rulRuleKind /^\%(vur\|dbvur\|tdbvur\)\ze(/
syn match rulDeclaration /^\%(terminal_node\|hypotesis_node\|define\)\ze(/
syn match rulState /^\%(adjustflag\|convstack\|danswer\|evidence\|infer_summary\|stackvalue\|varvalue\)\ze\%((\|$\)/

syn match rulEscape /\\[n"\\]/ contained
syn region rulString start=/"/ skip=/\\[\\"]/ end=/"\|$/ contains=rulEscape oneline
" The kind and reversibility of a rule: its first two fields.
syn match rulRuleFlag /\%(^\%(vur\|dbvur\|tdbvur\)(\)\@<="[^"]*"/
syn match rulRuleFlag /\%(^\%(vur\|dbvur\|tdbvur\)("[^"]*",\)\@<="[^"]*"/
syn match rulPolarity /"\%(pos\|neg\|empty\)"/
syn match rulNumber /\%([(,]\)\@<=\s*[-+]\=\d\+\%(\.\d*\)\=\%([eE][-+]\=\d\+\)\=\ze[,)]/

hi def link rulUnknownKind Error
hi def link rulRuleKind Keyword
hi def link rulDeclaration Type
hi def link rulState PreProc
hi def link rulString String
hi def link rulEscape SpecialChar
hi def link rulRuleFlag Constant
hi def link rulPolarity Constant
hi def link rulNumber Number

let b:current_syntax = "rul"
