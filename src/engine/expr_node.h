// expr_node_t: the abstract expression node of the self-executing program tree. Built by the
// script grammar's reductions, evaluated by statements, read by built-in handlers.
#pragma once

#include "core/string.h"
#include "core/string_list.h"

namespace zelkc {

class variable_t;

class expr_node_t {
 public:
  expr_node_t() = default;
  virtual ~expr_node_t() = default;  // deletes the node's owned children
  expr_node_t(const expr_node_t&) = delete;
  expr_node_t& operator=(const expr_node_t&) = delete;

  // Fixed when the node is built; `empty` is both.
  virtual bool is_scalar() const { return false; }
  virtual bool is_array() const { return false; }
  // Only meaningful after evaluate().
  virtual bool is_empty() const { return true; }
  virtual void evaluate() {}
  // Replaces out's content with the current scalar value (nothing for an array node).
  virtual void get_string(string_t& out) { (void)out; }
  // Appends copies of the current array value's items to out (nothing for a scalar node).
  virtual void get_list(string_list_t& out) { (void)out; }
  // The variable a reference node stands for; null for every other node.
  virtual variable_t* get_variable() { return nullptr; }
};

}  // namespace zelkc
