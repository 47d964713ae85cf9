" VUR rule files. Vim takes *.rul for Diva or InstallShield files; a file whose first line is a
" fact of a rule set (or a new, empty one) is a rule file.
autocmd BufRead,BufNewFile *.rul
      \ if getline(1) ==# '' || getline(1) =~# '^\%(adjustflag\|convstack\|danswer\|dbvur\|define\|evidence\|hypotesis_node\|vur\|infer_summary\|stackvalue\|tdbvur\|terminal_node\|varvalue\)\%((\|\r\=$\)' |
      \   set filetype=rul |
      \ endif
