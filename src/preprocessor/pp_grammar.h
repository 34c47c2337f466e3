// The preprocessor grammar's symbols, its row table (pp_table.cpp) and its reduction actions
// (pp_actions.cpp), as pp_parser_t plugs them into parse_engine_t.
#pragma once

#include <cstdint>

#include "parse/parse_engine.h"

namespace zelkc {

enum class pp_sym : int32_t {
  eof_ = 0,
  any = 1,
  // tokens of pp_lexer_t
  INCLUDE_ = 2,
  DEFINE_ = 3,
  DEFINED_ = 4,
  UNDEF_ = 5,
  IF_ = 6,
  ELSE_ = 7,
  ELIF_ = 8,
  ENDIF_ = 9,
  ERROR_ = 10,
  WARNING_ = 11,
  STD_PATH_ = 12,
  NL_ = 13,
  ID_ = 14,
  STR_ = 15,
  OPEN_BRACKET_ = 16,
  CLOSE_BRACKET_ = 17,
  NOT_ = 18,
  AND_ = 19,
  OR_ = 20,
  // non-terminals; prog is the start symbol
  prog = 21,
  op_list = 22,
  pre_operator = 23,
  op_include = 24,
  op_define = 25,
  op_undef = 26,
  op_if = 27,
  op_else = 28,
  op_elif = 29,
  op_endif = 30,
  op_error = 31,
  op_warning = 32,
  expression = 33,
  if_condition = 34,
  cond_item = 35,
  is_defined = 36,
  cond_expression = 37,
};

constexpr int32_t pp_symbol_count = 38;

// "EOF" for 0, the grammar's name for 2..37, "<unknown symbol id>" for anything else.
const char* pp_symbol_name(int32_t symbol);

const parse_row_t& pp_row(int32_t index);
const int32_t* pp_pattern(int32_t index);

// Reduction actions; each takes the pp_parser_t and the index of its first matched entry.
void* pp_same(parse_engine_t& p, uint32_t first);
void* pp_symbol_value(parse_engine_t& p, uint32_t first);
void* pp_append_string(parse_engine_t& p, uint32_t first);
void* pp_append_symbol_value(parse_engine_t& p, uint32_t first);
void* pp_defined(parse_engine_t& p, uint32_t first);
void* pp_not(parse_engine_t& p, uint32_t first);
void* pp_not_inner(parse_engine_t& p, uint32_t first);
void* pp_inner(parse_engine_t& p, uint32_t first);
void* pp_or(parse_engine_t& p, uint32_t first);
void* pp_and(parse_engine_t& p, uint32_t first);
void* pp_define_empty(parse_engine_t& p, uint32_t first);
void* pp_define(parse_engine_t& p, uint32_t first);
void* pp_undefine(parse_engine_t& p, uint32_t first);
void* pp_if(parse_engine_t& p, uint32_t first);
void* pp_elif(parse_engine_t& p, uint32_t first);
void* pp_else(parse_engine_t& p, uint32_t first);
void* pp_endif(parse_engine_t& p, uint32_t first);
void* pp_error(parse_engine_t& p, uint32_t first);
void* pp_warning(parse_engine_t& p, uint32_t first);
void* pp_end_check(parse_engine_t& p, uint32_t first);
void* pp_include_from_paths(parse_engine_t& p, uint32_t first);
void* pp_include_file(parse_engine_t& p, uint32_t first);

}  // namespace zelkc
