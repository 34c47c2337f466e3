" Vim syntax file
" Language:   zelk, the build script language of zelkc (*.4zk)
" Built-ins:  the names zelkc -api lists; a test keeps the list complete.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case match

" Script text.
syntax keyword zelkConditional if else
syntax keyword zelkRepeat      while foreach in
syntax keyword zelkStatement   break halt
syntax keyword zelkConstant    empty
syntax match   zelkType        "\<string\>\%(\s*\[\s*\]\)\="
syntax match   zelkOperator    "[=!]=\|&&\|||\|+=\|[=+!]"
" A full stop never stands outside a string, nor a byte the lexer does not know.
syntax match   zelkError       "[.$@`'~%^*/\\?:<>-]"

syntax keyword zelkBuiltin
      \ cpp_add_file cpp_add_include_path cpp_query_dependences_for cpp_run_analyzer
      \ io_file_close io_file_create io_file_open io_print io_print_err
      \ make_build_node make_define_node make_is_node_exists make_print_tree_from
      \ make_query_node_build_cmds make_query_node_dependences
      \ str_array_erase_first str_array_erase_last str_array_first str_array_last
      \ str_array_to_str str_check_ending_slash str_correct_path_separators
      \ str_escape_encode str_exclude_file_ext str_exclude_file_path str_extract_file_ext
      \ str_extract_file_name str_extract_file_path str_split
      \ sys_change_cwd sys_change_file_mtime sys_exists sys_file_touch sys_find_directories
      \ sys_find_directories_subdir sys_find_files sys_find_files_subdir sys_get_cwd
      \ sys_get_env sys_get_file_atime sys_get_file_ctime sys_get_file_mtime
      \ sys_get_file_size sys_remove sys_run
      \ utime_is_later_than utime_to_str
      \ zelkc_arg zelkc_arg_as_array zelkc_arg_names zelkc_query_cmd_line_args
      \ zelkc_query_main_file zelkc_set_exit_code

" Strings: the lexer allows no line end in a string, so highlighting stops there; a backslash
" at the end of a line continues the string. An unknown escape is an error.
syntax match   zelkEscapeError contained "\\."
syntax match   zelkEscape      contained "\\\%([\\\"bnrt]\|x\x\x\|[0-3]\o\o\|$\)"
syntax region  zelkString      start=+"+ skip=+\\\\\|\\"+ end=+"+ end=+\\\@<!$+
      \ contains=zelkEscape,zelkEscapeError,@Spell
" A verbatim text: everything up to the closing quote and number sign, as it stands.
syntax region  zelkVerbatim    start=+#"+ end=+"#+

syntax keyword zelkTodo        contained TODO FIXME XXX
syntax match   zelkComment     "//.*$" contains=zelkTodo,@Spell
syntax region  zelkComment     start="/\*" end="\*/" contains=zelkTodo,@Spell

" Directive lines: a number sign first on its line. Their strings know no escapes.
syntax region  zelkPreProc     start="^\s*\zs#\s*\%(include\|define\|undef\|if\|elif\|else\|endif\|error\|warning\)\>"
      \ end="$" keepend contains=zelkPreString,zelkPrePath,zelkPreDefined,zelkComment
syntax match   zelkPreString   contained +"[^"]*"+
syntax match   zelkPrePath     contained "<[^>]*>"
syntax keyword zelkPreDefined  contained defined

highlight default link zelkConditional Conditional
highlight default link zelkRepeat      Repeat
highlight default link zelkStatement   Statement
highlight default link zelkConstant    Constant
highlight default link zelkType        Type
highlight default link zelkOperator    Operator
highlight default link zelkError       Error
highlight default link zelkBuiltin     Function
highlight default link zelkString      String
highlight default link zelkVerbatim    String
highlight default link zelkEscape      SpecialChar
highlight default link zelkEscapeError Error
highlight default link zelkTodo        Todo
highlight default link zelkComment     Comment
highlight default link zelkPreProc     PreProc
highlight default link zelkPreString   String
highlight default link zelkPrePath     String
highlight default link zelkPreDefined  PreProc

let b:current_syntax = 'zelk'

let &cpo = s:cpo_save
unlet s:cpo_save
