// The script grammar's rows, state by state, and its symbol names. The actions named here
// live in script_actions.cpp; script_parser_t hands the table to parse_engine_t.
#include <iterator>

#include "parse/parse_table.h"
#include "script/script_grammar.h"

namespace zelkc {

namespace {

using enum script_sym;

// clang-format off
constexpr row_def_t script_rows[] = {
  // S0: program start.
  read       ({FOREACH_},                                                    15),
  read       ({HALT_},                                                       17),
  read       ({ID_},                                                         19),
  read       ({IF_},                                                         27),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  read       ({WHILE_},                                                      29),
  read       ({BREAK_},                                                      31),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  reduce     ({OPEN_BLOCK_},                        open_block,              51, act_open_block),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  reduce     ({SEMICOLON_},                         op_operator,             43, act_empty_stmt),
  reduce     ({eof_},                               prog,                    42),
  catch_all(),
  // S15: after foreach.
  read       ({FOREACH_, OPEN_BRACKET_},                                    113),
  catch_all(),
  // S17: after halt.
  reduce     ({HALT_, SEMICOLON_},                  op_operator,             43, act_halt),
  catch_all(),
  // S19: after an identifier. ID_ any comes last, so that declarations, calls and the `in`
  // of a foreach are recognised before an identifier is taken as a variable.
  reduce     ({ID_, OPEN_INDEX_, CLOSE_INDEX_, ID_, SEMICOLON_}, declaration, 154, act_array_decl),
  read       ({FOREACH_, OPEN_BRACKET_, ID_, IN_},                           99),
  reduce     ({ID_, ID_, SEMICOLON_},               declaration,            154, act_scalar_decl),
  read       ({ID_, OPEN_INDEX_},                                            33),
  reduce     ({ID_, OPEN_BRACKET_},                 func_name,              173, act_func_name),
  read       ({ID_, ID_},                                                    19),
  reduce_keep({ID_, any},                           primary_expr,            66, act_variable),
  catch_all(),
  // S27: after if.
  read       ({IF_, OPEN_BRACKET_},                                          99),
  catch_all(),
  // S29: after while.
  read       ({WHILE_, OPEN_BRACKET_},                                       99),
  catch_all(),
  // S31: after break.
  reduce     ({BREAK_, SEMICOLON_},                 op_operator,             43, act_break),
  catch_all(),
  // S33: after `[`.
  read       ({ID_, OPEN_INDEX_, CLOSE_INDEX_},                             134),
  reduce     ({OPEN_INDEX_, CLOSE_INDEX_},          array_literal,          171, act_empty_array),
  jump       ({OPEN_INDEX_, OPEN_INDEX_},                                    99),
  jump       ({OPEN_INDEX_, OPEN_BRACKET_},                                  99),
  jump       ({OPEN_INDEX_, NOT_},                                           99),
  jump       ({OPEN_INDEX_, STR_},                                           99),
  jump       ({OPEN_INDEX_, EMPTY_},                                         99),
  jump       ({OPEN_INDEX_, ID_},                                            99),
  catch_all(),
  // S42: after prog: nothing may follow.
  catch_all(),
  // S43: after a statement. The ELSE_ row comes before the rows that close an if, so an
  // else always binds to the nearest if; op_operator any comes last, so the body of an if,
  // else, while or foreach is taken by its construct, not appended to the current scope.
  read       ({if_op_start, op_operator, ELSE_},                             85),
  reduce_keep({if_op_start, op_operator, ELSE_, op_operator, any}, op_if,   157, act_if_else),
  reduce_keep({op_while_start, op_operator, any},   op_while,               163, act_while),
  reduce_keep({if_op_start, op_operator, any},      op_if,                  157, act_if),
  reduce_keep({foreach_declaration, op_operator, any}, op_for_each,         159, act_foreach),
  reduce_keep({op_list, op_operator, any},          op_list,                138, act_append_next_statement),
  reduce_keep({op_operator, any},                   op_list,                138, act_append_statement),
  catch_all(),
  // S51: after `{`.
  jump       ({open_block, SEMICOLON_},                                      71),
  jump       ({open_block, OPEN_INDEX_},                                     71),
  jump       ({open_block, OPEN_BRACKET_},                                   71),
  reduce     ({open_block, CLOSE_BLOCK_},           op_complex_operator,    161, act_close_block),
  jump       ({open_block, OPEN_BLOCK_},                                     71),
  jump       ({open_block, NOT_},                                            71),
  jump       ({open_block, STR_},                                            71),
  jump       ({open_block, BREAK_},                                          71),
  jump       ({open_block, WHILE_},                                          71),
  jump       ({open_block, EMPTY_},                                          71),
  jump       ({open_block, IF_},                                             71),
  jump       ({open_block, ID_},                                             71),
  jump       ({open_block, HALT_},                                           71),
  jump       ({open_block, FOREACH_},                                        71),
  catch_all(),
  // S66: after a primary expression.
  reduce_keep({primary_expr, any},                  unary_expr,             165, act_pass),
  catch_all(),
  // S68: after a string constant: adjacent literals join.
  reduce     ({string_constant, STR_},              string_constant,         68, act_join_string),
  reduce_keep({string_constant, any},               primary_expr,            66, act_pass),
  catch_all(),
  // S71: the first statement of a block (the rows of S0 without EOF).
  read       ({FOREACH_},                                                    15),
  read       ({HALT_},                                                       17),
  read       ({ID_},                                                         19),
  read       ({IF_},                                                         27),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  read       ({WHILE_},                                                      29),
  read       ({BREAK_},                                                      31),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  reduce     ({OPEN_BLOCK_},                        open_block,              51, act_open_block),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  reduce     ({SEMICOLON_},                         op_operator,             43, act_empty_stmt),
  catch_all(),
  // S85: a statement after a list, or the body of if, else, while or foreach.
  read       ({FOREACH_},                                                    15),
  read       ({HALT_},                                                       17),
  read       ({ID_},                                                         19),
  read       ({IF_},                                                         27),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  read       ({WHILE_},                                                      29),
  read       ({BREAK_},                                                      31),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  reduce     ({OPEN_BLOCK_},                        open_block,              51, act_open_block),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  reduce     ({SEMICOLON_},                         op_operator,             43, act_empty_stmt),
  catch_all(),
  // S99: start of an operand, after `(`, `[`, `,` or `in`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S106: start of an operand, after `!` or `+`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S113: after `foreach (`. The FOREACH_ row must precede the OPEN_BRACKET_ ID_ row.
  jump       ({WHILE_, OPEN_BRACKET_, OPEN_INDEX_},                          99),
  jump       ({IF_, OPEN_BRACKET_, OPEN_INDEX_},                             99),
  jump       ({WHILE_, OPEN_BRACKET_, OPEN_BRACKET_},                        99),
  jump       ({IF_, OPEN_BRACKET_, OPEN_BRACKET_},                           99),
  jump       ({WHILE_, OPEN_BRACKET_, NOT_},                                 99),
  jump       ({IF_, OPEN_BRACKET_, NOT_},                                    99),
  jump       ({WHILE_, OPEN_BRACKET_, STR_},                                 99),
  jump       ({IF_, OPEN_BRACKET_, STR_},                                    99),
  jump       ({WHILE_, OPEN_BRACKET_, EMPTY_},                               99),
  jump       ({IF_, OPEN_BRACKET_, EMPTY_},                                  99),
  jump       ({WHILE_, OPEN_BRACKET_, ID_},                                  99),
  jump       ({IF_, OPEN_BRACKET_, ID_},                                     99),
  read       ({FOREACH_, OPEN_BRACKET_, ID_},                                19),
  jump       ({OPEN_BRACKET_, OPEN_INDEX_},                                  99),
  jump       ({OPEN_BRACKET_, OPEN_BRACKET_},                                99),
  jump       ({OPEN_BRACKET_, NOT_},                                         99),
  jump       ({OPEN_BRACKET_, STR_},                                         99),
  jump       ({OPEN_BRACKET_, EMPTY_},                                       99),
  jump       ({OPEN_BRACKET_, ID_},                                          99),
  reduce_keep({ID_, OPEN_BRACKET_, any},            func_name,              173, act_func_name),
  catch_all(),
  // S134: after `name [ ]` or `[ ]`.
  read       ({ID_, OPEN_INDEX_, CLOSE_INDEX_, ID_},                         19),
  reduce_keep({array_literal_value, CLOSE_INDEX_, any}, array_literal,      171, act_pass),
  reduce_keep({OPEN_INDEX_, CLOSE_INDEX_, any},     array_literal,          171, act_empty_array),
  catch_all(),
  // S138: after a list of statements.
  reduce     ({open_block, op_list, CLOSE_BLOCK_},  op_complex_operator,    161, act_close_block),
  reduce     ({op_list, eof_},                      prog,                    42),
  jump       ({op_list, SEMICOLON_},                                         85),
  jump       ({op_list, OPEN_INDEX_},                                        85),
  jump       ({op_list, OPEN_BRACKET_},                                      85),
  jump       ({op_list, OPEN_BLOCK_},                                        85),
  jump       ({op_list, NOT_},                                               85),
  jump       ({op_list, STR_},                                               85),
  jump       ({op_list, BREAK_},                                             85),
  jump       ({op_list, WHILE_},                                             85),
  jump       ({op_list, EMPTY_},                                             85),
  jump       ({op_list, IF_},                                                85),
  jump       ({op_list, ID_},                                               181),
  jump       ({op_list, HALT_},                                              85),
  jump       ({op_list, FOREACH_},                                           85),
  catch_all(),
  // S154: after a declaration.
  reduce_keep({op_list, declaration, any},          op_list,                138),
  reduce_keep({declaration, any},                   op_list,                138),
  catch_all(),
  // S157: after an if.
  reduce_keep({op_if, any},                         op_operator,             43, act_pass),
  catch_all(),
  // S159: after a foreach.
  reduce_keep({op_for_each, any},                   op_operator,             43, act_pass),
  catch_all(),
  // S161: after a block.
  reduce_keep({op_complex_operator, any},           op_operator,             43, act_pass),
  catch_all(),
  // S163: after a while.
  reduce_keep({op_while, any},                      op_operator,             43, act_pass),
  catch_all(),
  // S165: after an operand. `=` and `+=` are shifted before `+` and `!` are reduced, so the
  // target of an assignment is always the operand just before it.
  read       ({unary_expr, ASSIGN_},                                        183),
  read       ({unary_expr, APPEND_},                                        183),
  reduce_keep({add_expr, PLUS_, unary_expr, any},   add_expr,               190, act_add),
  reduce_keep({NOT_, unary_expr, any},              unary_expr,             165, act_not),
  reduce_keep({unary_expr, any},                    add_expr,               190, act_pass),
  catch_all(),
  // S171: after an array literal.
  reduce_keep({array_literal, any},                 primary_expr,            66, act_pass),
  catch_all(),
  // S173: after `name (`.
  jump       ({func_name, OPEN_INDEX_},                                      99),
  reduce     ({func_name, CLOSE_BRACKET_},          func_call,              195, act_pass),
  jump       ({func_name, OPEN_BRACKET_},                                    99),
  jump       ({func_name, NOT_},                                             99),
  jump       ({func_name, STR_},                                             99),
  jump       ({func_name, EMPTY_},                                           99),
  jump       ({func_name, ID_},                                              99),
  catch_all(),
  // S181: an identifier after a list.
  read       ({ID_},                                                         19),
  catch_all(),
  // S183: start of an operand, after `=` or `+=`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S190: after an additive expression.
  read       ({add_expr, PLUS_},                                            106),
  reduce_keep({equal_expr, NEQ_, add_expr, any},    equal_expr,             197, act_not_equal),
  reduce_keep({equal_expr, EQ_, add_expr, any},     equal_expr,             197, act_equal),
  reduce_keep({add_expr, any},                      equal_expr,             197, act_pass),
  catch_all(),
  // S195: after a complete call: its overload is chosen here.
  reduce_keep({func_call, any},                     primary_expr,            66, act_resolve_call),
  catch_all(),
  // S197: after a comparison.
  read       ({equal_expr, NEQ_},                                           202),
  read       ({equal_expr, EQ_},                                            202),
  reduce_keep({cond_and_expr, AND_, equal_expr, any}, cond_and_expr,        209, act_and),
  reduce_keep({equal_expr, any},                    cond_and_expr,          209, act_pass),
  catch_all(),
  // S202: start of an operand, after `==` or `!=`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S209: after a conjunction.
  read       ({cond_and_expr, AND_},                                        213),
  reduce_keep({cond_expr, OR_, cond_and_expr, any}, cond_expr,              220, act_or),
  reduce_keep({cond_and_expr, any},                 cond_expr,              220, act_pass),
  catch_all(),
  // S213: start of an operand, after `&&`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S220: after a disjunction.
  read       ({cond_expr, OR_},                                             223),
  reduce_keep({cond_expr, any},                     assignment_expr,        230, act_pass),
  catch_all(),
  // S223: start of an operand, after `||`.
  read       ({ID_},                                                         19),
  reduce     ({EMPTY_},                             primary_expr,            66, act_empty),
  reduce     ({STR_},                               string_constant,         68, act_string),
  read       ({NOT_},                                                       106),
  read       ({OPEN_BRACKET_},                                               99),
  read       ({OPEN_INDEX_},                                                 33),
  catch_all(),
  // S230: after an assignment expression; `=` and `+=` group to the right.
  reduce_keep({unary_expr, ASSIGN_, assignment_expr, any}, assignment_expr, 230, act_assign),
  reduce_keep({unary_expr, APPEND_, assignment_expr, any}, assignment_expr, 230, act_append),
  reduce_keep({assignment_expr, any},               expr,                   234, act_pass),
  catch_all(),
  // S234: after an expression.
  reduce     ({FOREACH_, OPEN_BRACKET_, ID_, IN_, expr, CLOSE_BRACKET_}, foreach_declaration, 244, act_foreach_header),
  reduce     ({WHILE_, OPEN_BRACKET_, expr, CLOSE_BRACKET_}, op_while_start, 272, act_while_start),
  reduce     ({IF_, OPEN_BRACKET_, expr, CLOSE_BRACKET_}, if_op_start,      258, act_condition),
  reduce     ({OPEN_BRACKET_, expr, CLOSE_BRACKET_}, primary_expr,           66, act_second),
  reduce     ({expr, SEMICOLON_},                   op_operator,             43, act_expr_stmt),
  reduce_keep({array_literal_value, COMMA_, expr, any}, array_literal_value, 289, act_next_element),
  reduce_keep({func_name_and_params, COMMA_, expr, any}, func_name_and_params, 286, act_next_argument),
  reduce_keep({func_name, expr, any},               func_name_and_params,   286, act_first_argument),
  reduce_keep({OPEN_INDEX_, expr, any},             array_literal_value,    289, act_first_element),
  catch_all(),
  // S244: after `foreach (...)`.
  jump       ({foreach_declaration, SEMICOLON_},                             85),
  jump       ({foreach_declaration, OPEN_INDEX_},                            85),
  jump       ({foreach_declaration, OPEN_BRACKET_},                          85),
  jump       ({foreach_declaration, OPEN_BLOCK_},                            85),
  jump       ({foreach_declaration, NOT_},                                   85),
  jump       ({foreach_declaration, STR_},                                   85),
  jump       ({foreach_declaration, BREAK_},                                 85),
  jump       ({foreach_declaration, WHILE_},                                 85),
  jump       ({foreach_declaration, EMPTY_},                                 85),
  jump       ({foreach_declaration, IF_},                                    85),
  jump       ({foreach_declaration, ID_},                                    85),
  jump       ({foreach_declaration, HALT_},                                  85),
  jump       ({foreach_declaration, FOREACH_},                               85),
  catch_all(),
  // S258: after `if (...)`.
  jump       ({if_op_start, SEMICOLON_},                                     85),
  jump       ({if_op_start, OPEN_INDEX_},                                    85),
  jump       ({if_op_start, OPEN_BRACKET_},                                  85),
  jump       ({if_op_start, OPEN_BLOCK_},                                    85),
  jump       ({if_op_start, NOT_},                                           85),
  jump       ({if_op_start, STR_},                                           85),
  jump       ({if_op_start, BREAK_},                                         85),
  jump       ({if_op_start, WHILE_},                                         85),
  jump       ({if_op_start, EMPTY_},                                         85),
  jump       ({if_op_start, IF_},                                            85),
  jump       ({if_op_start, ID_},                                            85),
  jump       ({if_op_start, HALT_},                                          85),
  jump       ({if_op_start, FOREACH_},                                       85),
  catch_all(),
  // S272: after `while (...)`.
  jump       ({op_while_start, SEMICOLON_},                                  85),
  jump       ({op_while_start, OPEN_INDEX_},                                 85),
  jump       ({op_while_start, OPEN_BRACKET_},                               85),
  jump       ({op_while_start, OPEN_BLOCK_},                                 85),
  jump       ({op_while_start, NOT_},                                        85),
  jump       ({op_while_start, STR_},                                        85),
  jump       ({op_while_start, BREAK_},                                      85),
  jump       ({op_while_start, WHILE_},                                      85),
  jump       ({op_while_start, EMPTY_},                                      85),
  jump       ({op_while_start, IF_},                                         85),
  jump       ({op_while_start, ID_},                                         85),
  jump       ({op_while_start, HALT_},                                       85),
  jump       ({op_while_start, FOREACH_},                                    85),
  catch_all(),
  // S286: after a call's argument.
  read       ({func_name_and_params, COMMA_},                                99),
  reduce     ({func_name_and_params, CLOSE_BRACKET_}, func_call,            195, act_pass),
  catch_all(),
  // S289: after an array literal's element.
  read       ({array_literal_value, COMMA_},                                 99),
  reduce     ({array_literal_value, CLOSE_INDEX_},  array_literal,          171, act_pass),
  catch_all(),
};
// clang-format on

static_assert(std::size(script_rows) == 292);
// Counts the symbols of all patterns, with each `any` as one and each catch_all row as one: 482
// symbols and 45 catch_all rows make 527. The patterns thus carry no end marks. A change to the
// rows has to be followed by both totals: a new read of a single token raises 292 to 293 and 527
// to 528, and making an existing pattern one symbol longer raises only the second.
static_assert(pattern_entries(script_rows) == 527);
// Order inside a state carries meaning, because a pattern is compared with the top of the stack
// and the first match wins. After while ("c") the stack ends with both WHILE_ OPEN_BRACKET_ expr
// CLOSE_BRACKET_ and the shorter OPEN_BRACKET_ expr CLOSE_BRACKET_. In S234 the longer row stands
// first; were the shorter one above it, the condition would become an ordinary operand and the
// loop would never start. For the same reason a row ending in `any` comes after the rows that name
// a token in that place.
static_assert(table_is_well_formed(script_rows));

// The states the grammar notes name, checked to begin where their rows do.
constexpr int script_states[] = {0,   15,  17,  19,  27,  29,  31,  33,  42,  43,  51,  66,
                                 68,  71,  85,  99,  106, 113, 134, 138, 154, 157, 159, 161,
                                 163, 165, 171, 173, 181, 183, 190, 195, 197, 202, 209, 213,
                                 220, 223, 230, 234, 244, 258, 272, 286, 289};
// A state is the index of its first row, and the rows name their targets by that number, so the
// numbers in the table must follow its layout. S0 has 14 rows and a catch_all, which puts the next
// state at 15; that one has two rows, which puts the next at 17. One more row in S0 would leave
// its own catch_all at 15 and move the foreach row to 16, and each target from 15 up would then be
// one too low.
constexpr bool states_line_up() {
  // The list holds the start state 0 and the 44 numbers used as targets in the rows. It is kept by
  // hand, so a new state must be added here too, or its start goes unchecked.
  for (int s : script_states) {
    // Finds what the two totals miss: moving a row from S289 to the end of S286 keeps 292 rows and
    // 527 entries but shifts the start of S289. The cast is explicit because the list holds int
    // and the check takes an index; no entry is negative.
    if (!state_starts_at(script_rows, static_cast<size_t>(s))) return false;
  }
  // Reached only when no listed state was off; a single wrong start has already ended the loop
  // with false.
  return true;
}
// The assertion is what makes the check run during compilation; constexpr alone only allows it. A
// table whose numbers are off therefore does not build, and the check costs nothing when a script
// is parsed.
static_assert(states_line_up());

// Turns rows with patterns of different lengths into two arrays, one of rows and one of pattern
// symbols, which the accessors at the end of the file hand out. The two sizes are template
// arguments and must agree with the totals asserted above. Being constexpr, the table is ready
// before any code runs and is never changed, so all parsers can share it. The rows must keep their
// order here, as state numbers are row indexes. Precedence rests on that order too: S209 shifts &&
// before it reduces ||, so "a" || "" && "" groups the && first.
constexpr auto script_table = flatten<292, 527>(script_rows);

// Indexed by symbol number, so the entries must stand in the order of script_sym. Terminals fill 2
// to 28 and nonterminals 29 to 55. No symbol has number 1, and its slot holds the text for unknown
// numbers so that the names after it stay in step. Nonterminals need names as well, because a
// syntax error can stop at one: a finished program with symbols left beneath it is reported as
// "Parse error before: prog". POINT_ stands in no row of the table, so its name serves only the
// message for a stray dot.
constexpr const char* symbol_names[] = {
    "EOF",
    "<unknown symbol id>",
    "ELSE_",
    "FOREACH_",
    "HALT_",
    "ID_",
    "IF_",
    "IN_",
    "EMPTY_",
    "WHILE_",
    "BREAK_",
    "STR_",
    "APPEND_",
    "ASSIGN_",
    "PLUS_",
    "AND_",
    "OR_",
    "EQ_",
    "NEQ_",
    "NOT_",
    "OPEN_BLOCK_",
    "CLOSE_BLOCK_",
    "OPEN_BRACKET_",
    "CLOSE_BRACKET_",
    "OPEN_INDEX_",
    "CLOSE_INDEX_",
    "SEMICOLON_",
    "COMMA_",
    "POINT_",
    "prog",
    "op_list",
    "op_operator",
    "declaration",
    "op_if",
    "expr",
    "op_for_each",
    "op_complex_operator",
    "op_while",
    "open_block",
    "foreach_declaration",
    "if_op_start",
    "op_while_start",
    "assignment_expr",
    "cond_expr",
    "unary_expr",
    "assignment_op",
    "cond_and_expr",
    "equal_expr",
    "add_expr",
    "primary_expr",
    "string_constant",
    "func_call",
    "array_literal",
    "func_name",
    "func_name_and_params",
    "array_literal_value",
};
// Ties the array to the bound that script_symbol_name tests: with 56 names the last valid index is
// 55, and a missing name would let that index read past the end. Only the number of names is
// compared, not their order. A symbol added in the middle of script_sym needs its name at the same
// place here, or each later symbol would be printed under its neighbour's name.
static_assert(std::size(symbol_names) == script_symbol_count);

}  // namespace

// Used for the syntax error message and by the lexer tests to spell out tokens. The result points
// to a string literal, so it stays valid for the whole run and the caller must not free it.
const char* script_symbol_name(int32_t symbol) {
  // Both ends are tested because the number is signed: -1 and 56 give the placeholder, 0 and 55
  // are the first and last that reach the array. The text equals the one in slot 1, so a number
  // without a symbol reads the same inside the range and outside it.
  if (symbol < 0 || symbol >= script_symbol_count) return "<unknown symbol id>";
  return symbol_names[symbol];
}

// Rows are asked for by index, starting from a state's number. For the script halt; the path is:
// S0 reads HALT_ and goes to 17, where HALT_ SEMICOLON_ becomes op_operator and leads to 43. There
// the end of the text matches `any`, the statement becomes op_list in 138, and op_list with eof_
// becomes prog in 42. A reduce row uses up its whole pattern, while a reduce_keep row leaves the
// last symbol to be matched again in the next state.
const parse_row_t& script_row(int32_t index) {
  // The index must be from 0 to 291 and is not tested here. The reference points into the constant
  // table, so it stays valid after the call and may be kept.
  return script_table.rows[static_cast<size_t>(index)];
}

// The index counts pattern entries, not rows or states, so it must come from a row of this same
// table and lie between 0 and 526. A state number passed by mistake would also be in range and
// would give symbols of some unrelated row.
const int32_t* script_pattern(int32_t index) {
  // Returns the address of an entry inside the shared array, not a copy. The symbols of the next
  // pattern follow directly without an end mark, so the reader needs the pattern's length to know
  // where to stop.
  return &script_table.patterns[static_cast<size_t>(index)];
}

}  // namespace zelkc
