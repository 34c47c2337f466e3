// expr_node_t: the abstract expression node of the self-executing program tree. Built by the
// script grammar's reductions, evaluated by statements, read by built-in handlers.
#pragma once

#include <cstdint>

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
  // The list the node holds as its current array value, for reading in place without a
  // copy; null when it holds none of its own. Valid until the node or the variable behind it
  // changes, which no built-in handler can do while it runs.
  virtual const string_list_t* held_list() { return nullptr; }
  // The same for a scalar value: the string the node holds as it, when it holds one of its own
  // (get_string copies it up to its first NUL). Valid as long as held_list's.
  virtual const string_t* held_string() { return nullptr; }
  // The list holding the current array value when nothing but the node's one reader ever
  // looks at it (the result of a call or of an operator): that reader, once it has evaluated
  // the node, may take its strings (string_list_t::take_items_from) instead of copying them;
  // the list then holds whatever the reader gave back. Null for every other node (a variable's
  // list is read again).
  virtual string_list_t* temporary_list() { return nullptr; }
  // The variable a reference node stands for; null for every other node.
  virtual variable_t* get_variable() { return nullptr; }

  // 1 + the depth of the deepest child, fixed as the node is built (call and array literal
  // nodes grow it as arguments and elements are added). Evaluation and destruction recurse
  // through the children, so the grammar refuses trees deeper than max_expr_depth.
  uint32_t depth() const { return depth_; }

 protected:
  // For constructors and adders: the node becomes at least one deeper than child.
  void deepen_over(const expr_node_t* child) {
    if (child != nullptr && child->depth_ + 1 > depth_) depth_ = child->depth_ + 1;
  }

 private:
  uint32_t depth_ = 1;
};

// The deepest expression tree the grammar may build (see depth()); well within the C stack
// even with sanitizer-sized frames.
constexpr uint32_t max_expr_depth = 10000;

}  // namespace zelkc
