// The string, string[] and foreach-loop variables: how values are stored, copied and walked.
#include "engine/variables.h"

#include "engine/expr_nodes.h"

namespace zelkc {

// Stores expression results in variables, evaluating the expression before reading its text or
// list into an intermediate and only then changing the value. The loop variable instead walks its
// own item list by position.
std::unique_ptr<expr_node_t> scalar_var_t::make_reference() {
  return std::make_unique<scalar_ref_node_t>(*this);
}

void scalar_var_t::assign_from(expr_node_t& e) {
  e.evaluate();
  // Reading into incoming_ leaves value_ intact while the expression, which may refer to this
  // variable, is read.
  e.get_string(incoming_);
  value_.assign(incoming_);
}

void scalar_var_t::append_from(expr_node_t& e) {
  e.evaluate();
  e.get_string(incoming_);
  value_.append(incoming_);
}

std::unique_ptr<expr_node_t> array_var_t::make_reference() {
  return std::make_unique<array_ref_node_t>(*this);
}

void array_var_t::assign_from(expr_node_t& e) {
  e.evaluate();
  // The temporary is read before the old value goes, so `l = l + m` sees the old l.
  string_list_t temporary;
  // A list the node offers as temporary is emptied into ours; otherwise get_list fills it.
  if (string_list_t* result = e.temporary_list()) {
    uint32_t next = 0;
    temporary.take_items_from(*result, next);
  } else {
    e.get_list(temporary);
  }
  temporary.remove_empty_strings();
  // The old items now sit in temporary and are destroyed on return.
  value_.swap(temporary);
}

void array_var_t::append_from(expr_node_t& e) {
  e.evaluate();
  if (e.is_array()) {
    // The separate list keeps value_ from being read while it grows when an array is appended to
    // itself.
    string_list_t temporary;
    e.get_list(temporary);
    temporary.remove_empty_strings();
    value_.append_all(temporary);
  } else {
    string_t temporary;
    e.get_string(temporary);
    if (!temporary.empty()) value_.append_copy(temporary);
  }
}

loop_var_t::loop_var_t(std::unique_ptr<expr_node_t> source) : source_(std::move(source)) {}

loop_var_t::~loop_var_t() = default;

void loop_var_t::reset() {
  items_.clear();
  position_ = 0;
  source_->evaluate();
  source_->get_list(items_);
  if (!items_.empty()) value_.assign(items_.at(0));
}

// With two items, position_ goes 0, 1, 2; at 2 done() is true and the value remains the second
// item.
void loop_var_t::advance() {
  ++position_;
  if (position_ < items_.count()) value_.assign(items_.at(position_));
}

}  // namespace zelkc
