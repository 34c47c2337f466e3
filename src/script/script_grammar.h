// The script grammar's symbols, its row table (script_table.cpp) and its reduction actions
// (script_actions.cpp), as script_parser_t plugs them into parse_engine_t.
#pragma once

#include <cstdint>

#include "parse/parse_engine.h"

namespace zelkc {

enum class script_sym : int32_t {
  eof_ = 0,
  any = 1,
  // tokens of script_lexer_t
  ELSE_ = 2,
  FOREACH_ = 3,
  HALT_ = 4,
  ID_ = 5,
  IF_ = 6,
  IN_ = 7,
  EMPTY_ = 8,
  WHILE_ = 9,
  BREAK_ = 10,
  STR_ = 11,
  APPEND_ = 12,
  ASSIGN_ = 13,
  PLUS_ = 14,
  AND_ = 15,
  OR_ = 16,
  EQ_ = 17,
  NEQ_ = 18,
  NOT_ = 19,
  OPEN_BLOCK_ = 20,
  CLOSE_BLOCK_ = 21,
  OPEN_BRACKET_ = 22,
  CLOSE_BRACKET_ = 23,
  OPEN_INDEX_ = 24,
  CLOSE_INDEX_ = 25,
  SEMICOLON_ = 26,
  COMMA_ = 27,
  POINT_ = 28,  // read, but accepted by no row: a full stop is always a syntax error
  // non-terminals; prog is the start symbol
  prog = 29,
  op_list = 30,
  op_operator = 31,
  declaration = 32,
  op_if = 33,
  expr = 34,
  op_for_each = 35,
  op_complex_operator = 36,
  op_while = 37,
  open_block = 38,
  foreach_declaration = 39,
  if_op_start = 40,
  op_while_start = 41,
  assignment_expr = 42,
  cond_expr = 43,
  unary_expr = 44,
  assignment_op = 45,  // named, but no production writes it
  cond_and_expr = 46,
  equal_expr = 47,
  add_expr = 48,
  primary_expr = 49,
  string_constant = 50,
  func_call = 51,
  array_literal = 52,
  func_name = 53,
  func_name_and_params = 54,
  array_literal_value = 55,
};

constexpr int32_t script_symbol_count = 56;

// "EOF" for 0, the grammar's name for 2..55, "<unknown symbol id>" for anything else.
const char* script_symbol_name(int32_t symbol);

const parse_row_t& script_row(int32_t index);
const int32_t* script_pattern(int32_t index);

// Reduction actions; each takes the script_parser_t and the index of its first matched entry.
void* act_pass(parse_engine_t& p, uint32_t first);         // the first entry's value
void* act_second(parse_engine_t& p, uint32_t first);       // ( expr ): the inner value
void* act_condition(parse_engine_t& p, uint32_t first);    // if ( expr )
void* act_while_start(parse_engine_t& p, uint32_t first);  // while ( expr )
void* act_scalar_decl(parse_engine_t& p, uint32_t first);
void* act_array_decl(parse_engine_t& p, uint32_t first);
void* act_append_statement(parse_engine_t& p, uint32_t first);       // op_list : op_operator
void* act_append_next_statement(parse_engine_t& p, uint32_t first);  // op_list op_operator
void* act_empty_stmt(parse_engine_t& p, uint32_t first);
void* act_halt(parse_engine_t& p, uint32_t first);
void* act_break(parse_engine_t& p, uint32_t first);
void* act_expr_stmt(parse_engine_t& p, uint32_t first);
void* act_open_block(parse_engine_t& p, uint32_t first);
void* act_close_block(parse_engine_t& p, uint32_t first);
void* act_if(parse_engine_t& p, uint32_t first);
void* act_if_else(parse_engine_t& p, uint32_t first);
void* act_while(parse_engine_t& p, uint32_t first);
void* act_foreach_header(parse_engine_t& p, uint32_t first);
void* act_foreach(parse_engine_t& p, uint32_t first);
void* act_assign(parse_engine_t& p, uint32_t first);
void* act_append(parse_engine_t& p, uint32_t first);
void* act_or(parse_engine_t& p, uint32_t first);
void* act_and(parse_engine_t& p, uint32_t first);
void* act_equal(parse_engine_t& p, uint32_t first);
void* act_not_equal(parse_engine_t& p, uint32_t first);
void* act_add(parse_engine_t& p, uint32_t first);
void* act_not(parse_engine_t& p, uint32_t first);
void* act_empty(parse_engine_t& p, uint32_t first);
void* act_variable(parse_engine_t& p, uint32_t first);
void* act_resolve_call(parse_engine_t& p, uint32_t first);
void* act_string(parse_engine_t& p, uint32_t first);
void* act_join_string(parse_engine_t& p, uint32_t first);
void* act_func_name(parse_engine_t& p, uint32_t first);
void* act_first_argument(parse_engine_t& p, uint32_t first);  // func_name expr
void* act_next_argument(parse_engine_t& p, uint32_t first);   // ... COMMA_ expr
void* act_empty_array(parse_engine_t& p, uint32_t first);
void* act_first_element(parse_engine_t& p, uint32_t first);  // OPEN_INDEX_ expr
void* act_next_element(parse_engine_t& p, uint32_t first);   // ... COMMA_ expr

}  // namespace zelkc
