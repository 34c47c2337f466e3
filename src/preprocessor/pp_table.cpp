// The preprocessor grammar's rows, state by state, and its symbol names. The actions named
// here live in pp_actions.cpp; pp_parser_t hands the table to parse_engine_t.
#include <iterator>

#include "parse/parse_table.h"
#include "preprocessor/pp_grammar.h"

namespace zelkc {

namespace {

using enum pp_sym;

// clang-format off
constexpr row_def_t pp_rows[] = {
  // S0: the first directive of a file; an input of EOF alone is a whole program.
  read       ({INCLUDE_},                                          11),
  read       ({DEFINE_},                                           15),
  read       ({UNDEF_},                                            17),
  read       ({IF_},                                               27),
  read       ({ELSE_},                                             19),
  read       ({ELIF_},                                             27),
  read       ({ENDIF_},                                            21),
  read       ({ERROR_},                                            24),
  read       ({WARNING_},                                          24),
  reduce     ({eof_},                          prog,               23),
  catch_all(),
  // S11: after include.
  jump       ({INCLUDE_, STR_},                                    24),
  jump       ({INCLUDE_, ID_},                                     24),
  read       ({INCLUDE_, STD_PATH_},                               33),
  catch_all(),
  // S15: after define.
  read       ({DEFINE_, ID_},                                      35),
  catch_all(),
  // S17: after undef.
  read       ({UNDEF_, ID_},                                       35),
  catch_all(),
  // S19: after else.
  reduce     ({ELSE_, NL_},                    op_else,            46, pp_else),
  catch_all(),
  // S21: after endif.
  reduce     ({ENDIF_, NL_},                   op_endif,           48, pp_endif),
  catch_all(),
  // S23: after prog: nothing may follow.
  catch_all(),
  // S24: the first item of a string expression.
  reduce     ({ID_},                           expression,         50, pp_symbol_value),
  reduce     ({STR_},                          expression,         50, pp_same),
  catch_all(),
  // S27: the start of a condition item (after if, elif, an operator or an open bracket).
  read       ({DEFINED_},                                          31),
  read       ({OPEN_BRACKET_},                                     27),
  read       ({NOT_},                                              43),
  catch_all(),
  // S31: after defined.
  read       ({DEFINED_, OPEN_BRACKET_},                           59),
  catch_all(),
  // S33: after include <name>.
  reduce     ({INCLUDE_, STD_PATH_, NL_},      op_include,         70, pp_include_from_paths),
  catch_all(),
  // S35: after a name (of defined, define or undef). The left context tells the places apart.
  reduce     ({DEFINED_, OPEN_BRACKET_, ID_, CLOSE_BRACKET_}, is_defined, 80, pp_defined),
  jump       ({DEFINE_, ID_, STR_},                                24),
  jump       ({DEFINE_, ID_, ID_},                                 24),
  reduce     ({UNDEF_, ID_, NL_},              op_undef,           74, pp_undefine),
  reduce     ({DEFINE_, ID_, NL_},             op_define,          72, pp_define_empty),
  reduce_keep({expression, ID_, any},          expression,         50, pp_append_symbol_value),
  reduce_keep({ID_, any},                      expression,         50, pp_symbol_value),
  catch_all(),
  // S43: after !, which applies only to a defined test or a bracketed condition.
  read       ({NOT_, OPEN_BRACKET_},                               27),
  jump       ({NOT_, DEFINED_},                                    57),
  catch_all(),
  // S46: op_else.
  reduce_keep({op_else, any},                  pre_operator,       67),
  catch_all(),
  // S48: op_endif.
  reduce_keep({op_endif, any},                 pre_operator,       67),
  catch_all(),
  // S50: after a string expression: it grows, or its directive ends.
  reduce     ({DEFINE_, ID_, expression, NL_}, op_define,          72, pp_define),
  reduce     ({WARNING_, expression, NL_},     op_warning,         78, pp_warning),
  reduce     ({ERROR_, expression, NL_},       op_error,           76, pp_error),
  reduce     ({INCLUDE_, expression, NL_},     op_include,         70, pp_include_file),
  reduce     ({expression, STR_},              expression,         50, pp_append_string),
  reduce     ({expression, ID_},               expression,         50, pp_append_symbol_value),
  catch_all(),
  // S57: defined after !.
  read       ({DEFINED_},                                          31),
  catch_all(),
  // S59: after defined ( : the name, or an open bracket seen before it.
  jump       ({NOT_, OPEN_BRACKET_, NOT_},                         27),
  jump       ({NOT_, OPEN_BRACKET_, OPEN_BRACKET_},                27),
  jump       ({NOT_, OPEN_BRACKET_, DEFINED_},                     27),
  read       ({DEFINED_, OPEN_BRACKET_, ID_},                      35),
  jump       ({OPEN_BRACKET_, NOT_},                               27),
  jump       ({OPEN_BRACKET_, OPEN_BRACKET_},                      27),
  jump       ({OPEN_BRACKET_, DEFINED_},                           27),
  catch_all(),
  // S67: a complete directive joins the list.
  reduce_keep({op_list, pre_operator, any},    op_list,            83),
  reduce_keep({pre_operator, any},             op_list,            83),
  catch_all(),
  // S70 .. S78: each directive kind becomes a pre_operator.
  reduce_keep({op_include, any},               pre_operator,       67),
  catch_all(),
  reduce_keep({op_define, any},                pre_operator,       67),
  catch_all(),
  reduce_keep({op_undef, any},                 pre_operator,       67),
  catch_all(),
  reduce_keep({op_error, any},                 pre_operator,       67),
  catch_all(),
  reduce_keep({op_warning, any},               pre_operator,       67),
  catch_all(),
  // S80: a defined test becomes a condition item.
  reduce_keep({NOT_, is_defined, any},         cond_item,          94, pp_not),
  reduce_keep({is_defined, any},               cond_item,          94, pp_same),
  catch_all(),
  // S83: after the list of directives: the end of the file, or the next directive.
  reduce     ({op_list, eof_},                 prog,               23, pp_end_check),
  jump       ({op_list, WARNING_},                                 96),
  jump       ({op_list, ERROR_},                                   96),
  jump       ({op_list, ENDIF_},                                   96),
  jump       ({op_list, ELIF_},                                    96),
  jump       ({op_list, ELSE_},                                    96),
  jump       ({op_list, IF_},                                      96),
  jump       ({op_list, UNDEF_},                                   96),
  jump       ({op_list, DEFINE_},                                  96),
  jump       ({op_list, INCLUDE_},                                 96),
  catch_all(),
  // S94: a condition item becomes a condition.
  reduce_keep({cond_item, any},                cond_expression,   106, pp_same),
  catch_all(),
  // S96: a directive after the first one (S0 without its EOF row).
  read       ({INCLUDE_},                                          11),
  read       ({DEFINE_},                                           15),
  read       ({UNDEF_},                                            17),
  read       ({IF_},                                               27),
  read       ({ELSE_},                                             19),
  read       ({ELIF_},                                             27),
  read       ({ENDIF_},                                            21),
  read       ({ERROR_},                                            24),
  read       ({WARNING_},                                          24),
  catch_all(),
  // S106: after a condition. Operators are read before any operator reduction happens, so
  // && and || have one precedence and group to the right.
  reduce     ({NOT_, OPEN_BRACKET_, cond_expression, CLOSE_BRACKET_}, cond_item, 94, pp_not_inner),
  reduce     ({OPEN_BRACKET_, cond_expression, CLOSE_BRACKET_},       cond_item, 94, pp_inner),
  reduce     ({ELIF_, cond_expression, NL_},   op_elif,           115, pp_elif),
  reduce     ({IF_, cond_expression, NL_},     if_condition,      117, pp_if),
  read       ({cond_expression, OR_},                              27),
  read       ({cond_expression, AND_},                             27),
  reduce_keep({cond_expression, OR_, cond_expression, any},  cond_expression, 106, pp_or),
  reduce_keep({cond_expression, AND_, cond_expression, any}, cond_expression, 106, pp_and),
  catch_all(),
  // S115: op_elif.
  reduce_keep({op_elif, any},                  pre_operator,       67),
  catch_all(),
  // S117: if_condition.
  reduce_keep({if_condition, any},             op_if,             119),
  catch_all(),
  // S119: op_if.
  reduce_keep({op_if, any},                    pre_operator,       67),
  catch_all(),
};
// clang-format on

static_assert(std::size(pp_rows) == 121);
static_assert(pattern_entries(pp_rows) == 213);
static_assert(table_is_well_formed(pp_rows));

constexpr auto pp_table = flatten<121, 213>(pp_rows);

// Indexed by symbol number; entry 1 is "any", which no token or node ever is.
constexpr const char* pp_names[] = {
    "EOF",          "<unknown symbol id>", "INCLUDE_",        "DEFINE_",
    "DEFINED_",     "UNDEF_",              "IF_",             "ELSE_",
    "ELIF_",        "ENDIF_",              "ERROR_",          "WARNING_",
    "STD_PATH_",    "NL_",                 "ID_",             "STR_",
    "OPEN_BRACKET_", "CLOSE_BRACKET_",     "NOT_",            "AND_",
    "OR_",          "prog",                "op_list",         "pre_operator",
    "op_include",   "op_define",           "op_undef",        "op_if",
    "op_else",      "op_elif",             "op_endif",        "op_error",
    "op_warning",   "expression",          "if_condition",    "cond_item",
    "is_defined",   "cond_expression",
};
static_assert(std::size(pp_names) == pp_symbol_count);
static_assert(static_cast<int32_t>(cond_expression) == pp_symbol_count - 1);

}  // namespace

const char* pp_symbol_name(int32_t symbol) {
  if (symbol < 0 || symbol >= pp_symbol_count) return "<unknown symbol id>";
  return pp_names[symbol];
}

const parse_row_t& pp_row(int32_t index) { return pp_table.rows[index]; }
const int32_t* pp_pattern(int32_t index) { return &pp_table.patterns[index]; }

}  // namespace zelkc
