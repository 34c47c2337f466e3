// How the values of the script grammar's stack entries are stored and taken back: token
// strings, expression nodes, statements and open blocks, each as the void* the engine keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "engine/expr_node.h"
#include "engine/statements.h"
#include "parse/parse_engine.h"
#include "script/script_grammar.h"
#include "script/script_parser.h"

namespace zelkc {

enum class value_kind_t { none, text, expression, statement, block };

// What an entry of that symbol carries.
constexpr value_kind_t value_kind(int32_t symbol) {
  using enum script_sym;
  switch (static_cast<script_sym>(symbol)) {
    case ID_:
    case STR_:
      return value_kind_t::text;
    case expr:
    case assignment_expr:
    case cond_expr:
    case unary_expr:
    case cond_and_expr:
    case equal_expr:
    case add_expr:
    case primary_expr:
    case string_constant:
    case func_call:
    case array_literal:
    case func_name:
    case func_name_and_params:
    case array_literal_value:
    case if_op_start:
    case op_while_start:
      return value_kind_t::expression;
    case op_operator:
    case op_if:
    case op_while:
    case op_for_each:
    case op_complex_operator:
    case foreach_declaration:
      return value_kind_t::statement;
    case open_block:
      return value_kind_t::block;
    default:
      return value_kind_t::none;
  }
}

inline std::unique_ptr<string_t> take_text(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<string_t>(static_cast<string_t*>(p.take_value(index)));
}
inline std::unique_ptr<expr_node_t> take_expr(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<expr_node_t>(static_cast<expr_node_t*>(p.take_value(index)));
}
inline std::unique_ptr<stmt_t> take_stmt(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<stmt_t>(static_cast<stmt_t*>(p.take_value(index)));
}
inline std::unique_ptr<open_block_t> take_block(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<open_block_t>(static_cast<open_block_t*>(p.take_value(index)));
}
// Borrows an expression entry's node without taking it.
inline expr_node_t* peek_expr(parse_engine_t& p, uint32_t index) {
  return static_cast<expr_node_t*>(p.value(index));
}

// The values handed back to the engine, as the same pointer types take_* expects.
inline void* give(std::unique_ptr<expr_node_t> node) { return static_cast<void*>(node.release()); }
inline void* give(std::unique_ptr<stmt_t> statement) {
  return static_cast<void*>(statement.release());
}
inline void* give(std::unique_ptr<open_block_t> block) {
  return static_cast<void*>(block.release());
}

}  // namespace zelkc
