// Evaluation of the expression nodes: literals, operators with their short-circuits,
// assignments, and calls of built-ins through their resolved overload.
#include "engine/expr_nodes.h"

#include <string>

#include "core/alloc.h"

namespace zelkc {

array_literal_node_t::~array_literal_node_t() {
  for (expr_node_t* e : elements_) delete e;
}

void array_literal_node_t::add_element(expr_ptr_t element) {
  deepen_over(element.get());
  elements_.append(element.release());
}

void array_literal_node_t::evaluate() {
  // A literal in a loop makes lists of the same shape every time: the scalar items reuse the
  // last evaluation's strings.
  result_.move_items_to(previous_);
  for (expr_node_t* e : elements_) {
    e->evaluate();
    if (e->is_scalar()) {
      e->get_string(item_text_);
      if (!item_text_.empty()) {
        // Up to the first NUL, as append_copy copies a string.
        const char* text = item_text_.c_str();
        result_.append_copy(text, to_u32(std::char_traits<char>::length(text)), previous_);
      }
    } else {
      e->get_list(result_);
    }
  }
}

void string_result_t::call(const builtin_args_t& args) {
  builtin_result_t r = builtin_result_t::for_text(result_);
  (void)func_.handler(*run_, args, r);
}

void list_result_t::call(const builtin_args_t& args) {
  // A call in a loop mostly returns lists of much the same shape: handlers that know it fill
  // the list from the last call's strings.
  result_.move_items_to(previous_);
  builtin_result_t r = builtin_result_t::for_list(result_, &previous_);
  (void)func_.handler(*run_, args, r);
}

call_node_t::call_node_t(const builtin_registry_t& registry, string_t name)
    : registry_(registry), name_(std::move(name)), arguments_(16) {}

call_node_t::~call_node_t() {
  for (expr_node_t* a : arguments_) delete a;
}

void call_node_t::add_argument(expr_ptr_t argument) {
  deepen_over(argument.get());
  arguments_.append(argument.release());
}

bool call_node_t::resolve(const char* file, unsigned line) {
  const builtin_func_t* func = registry_.resolve(name_.c_str(), arguments_, file, line);
  if (func == nullptr) return false;
  set_overload(*func);
  return true;
}

void call_node_t::set_overload(const builtin_func_t& func) {
  overload_ = &func;
  if (func.return_type == type_string) {
    result_ = std::make_unique<string_result_t>(func, registry_.run());
  } else {
    result_ = std::make_unique<list_result_t>(func, registry_.run());
  }
}

void call_node_t::evaluate() {
  for (expr_node_t* a : arguments_) a->evaluate();
  if (result_ != nullptr) result_->call(arguments_);
}

binary_node_t::binary_node_t(expr_ptr_t left, expr_ptr_t right)
    : left_(std::move(left)), right_(std::move(right)) {
  deepen_over(left_.get());
  deepen_over(right_.get());
}

binary_node_t::~binary_node_t() = default;

void string_add_node_t::evaluate() {
  // Both operands run before either is read: in `s + (s = "x")` both read x.
  left_->evaluate();
  right_->evaluate();
  left_->get_string(result_);
  right_->get_string(right_text_);
  result_.append(right_text_);
}

namespace {

// Puts the items of source into out from position next on, overwriting the strings already
// there (their buffers are reused when large enough) and adding the rest: a node evaluated
// in a loop gets lists of much the same shape every time. Each item is copied the way
// append_copy copies it, up to its first NUL.
void put_items(string_list_t& out, uint32_t& next, const string_list_t& source) {
  for (const string_t& item : source) {
    const char* text = item.c_str();
    if (next < out.count()) {
      out.at(next).assign_part(text, 0, to_u32(std::char_traits<char>::length(text)));
    } else {
      out.append_copy(text);
    }
    ++next;
  }
}

void put_value(string_list_t& out, uint32_t& next, expr_node_t& operand) {
  if (string_list_t* temporary = operand.temporary_list()) {
    out.take_items_from(*temporary, next);
    return;
  }
  if (const string_list_t* held = operand.held_list()) {
    put_items(out, next, *held);
    return;
  }
  string_list_t copy;
  operand.get_list(copy);
  put_items(out, next, copy);
}

}  // namespace

void array_add_node_t::evaluate() {
  left_->evaluate();
  right_->evaluate();
  uint32_t next = 0;
  put_value(result_, next, *left_);
  put_value(result_, next, *right_);
  // Strings left over go to an operand that makes its list afresh every time, for its next
  // evaluation to reuse.
  if (string_list_t* temporary = right_->temporary_list()) {
    result_.move_tail_to(next, *temporary);
  } else {
    while (result_.count() > next) result_.remove_last();
  }
}

equal_node_t::equal_node_t(expr_ptr_t left, expr_ptr_t right)
    : truth_node_t(std::move(left), std::move(right)),
      // `empty` counts as scalar, but against an array it must compare as a list: its text
      // would otherwise always equal an array's (empty) text.
      compare_lists_(!left_->is_scalar() || (left_->is_array() && right_->is_array())) {}

bool equal_node_t::equal_values() {
  left_->evaluate();
  right_->evaluate();
  if (!compare_lists_) {
    left_->get_string(left_text_);
    right_->get_string(right_text_);
    return left_text_ == right_text_;
  }
  string_list_t a, b;
  left_->get_list(a);
  right_->get_list(b);
  return a == b;
}

void equal_node_t::evaluate() { set_truth(equal_values()); }

void not_equal_node_t::evaluate() { set_truth(!equal_values()); }

void and_node_t::evaluate() {
  left_->evaluate();
  if (left_->is_empty()) {
    set_truth(false);
    return;
  }
  right_->evaluate();
  set_truth(!right_->is_empty());
}

void or_node_t::evaluate() {
  left_->evaluate();
  if (!left_->is_empty()) {
    set_truth(true);
    return;
  }
  right_->evaluate();
  set_truth(!right_->is_empty());
}

not_node_t::not_node_t(expr_ptr_t operand) : operand_(std::move(operand)) {
  deepen_over(operand_.get());
}

not_node_t::~not_node_t() = default;

void not_node_t::evaluate() {
  operand_->evaluate();
  result_ = operand_->is_empty() ? "true" : "";
}

store_node_t::store_node_t(expr_ptr_t target, expr_ptr_t source)
    : target_(std::move(target)), source_(std::move(source)) {
  deepen_over(target_.get());
  deepen_over(source_.get());
}

store_node_t::~store_node_t() = default;

void assign_node_t::evaluate() {
  if (variable_t* v = target_->get_variable()) v->assign_from(*source_);
}

void append_node_t::evaluate() {
  if (variable_t* v = target_->get_variable()) v->append_from(*source_);
}

}  // namespace zelkc
