// Every kind of expression node of the program tree, and the call results that hold what a
// resolved built-in returned. Built by the script grammar's reductions (script/).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/growable_array.h"
#include "core/string.h"
#include "core/string_list.h"
#include "engine/builtin.h"
#include "engine/builtin_registry.h"
#include "engine/expr_node.h"
#include "engine/variables.h"

namespace zelkc {

using expr_ptr_t = std::unique_ptr<expr_node_t>;

// `empty`: the empty string and the empty list at once.
class empty_node_t : public expr_node_t {
 public:
  bool is_scalar() const override { return true; }
  bool is_array() const override { return true; }
  bool is_empty() const override { return true; }
  void get_string(string_t& out) override { out.clear(); }
};

// A string constant; adjacent literals are joined into one node. The text is held in a
// doubling std::string: a long chain of literals joined into a string_t, grown by its own rule,
// would be copied over and over. A literal never holds a NUL.
class string_node_t : public expr_node_t {
 public:
  explicit string_node_t(const string_t& text) : text_(text.view()) {}
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return text_.empty(); }
  void get_string(string_t& out) override { out.assign(text_.c_str()); }

  void append_text(const string_t& more) { text_.append(more.view()); }

 private:
  std::string text_;
};

// The name of a `string` variable; reads the variable when asked. The variable is not owned.
class scalar_ref_node_t : public expr_node_t {
 public:
  explicit scalar_ref_node_t(scalar_var_t& variable) : variable_(variable) {}
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return variable_.is_empty(); }
  void get_string(string_t& out) override { variable_.get_string(out); }
  const string_t* held_string() override { return &variable_.value(); }
  variable_t* get_variable() override { return &variable_; }

 private:
  scalar_var_t& variable_;
};

// The name of a `string[]` variable.
class array_ref_node_t : public expr_node_t {
 public:
  explicit array_ref_node_t(array_var_t& variable) : variable_(variable) {}
  bool is_array() const override { return true; }
  bool is_empty() const override { return variable_.is_empty(); }
  void get_list(string_list_t& out) override { variable_.get_list(out); }
  const string_list_t* held_list() override { return &variable_.value(); }
  variable_t* get_variable() override { return &variable_; }

 private:
  array_var_t& variable_;
};

// `[ a, b, ... ]`: scalar elements are added unless empty, array elements add their items.
class array_literal_node_t : public expr_node_t {
 public:
  array_literal_node_t() : elements_(16) {}
  ~array_literal_node_t() override;
  // Takes ownership of element.
  void add_element(expr_ptr_t element);

  bool is_array() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void evaluate() override;
  void get_list(string_list_t& out) override { out.append_all(result_); }
  const string_list_t* held_list() override { return &result_; }
  string_list_t* temporary_list() override { return &result_; }

 private:
  ptr_vec_t<expr_node_t> elements_;  // owned
  string_list_t result_;
  string_pool_t previous_;  // strings for the next evaluation to reuse
  string_t item_text_;      // kept between evaluations for its buffer
};

// What a resolved call returned; made by call_node_t::set_overload.
class call_result_t {
 public:
  call_result_t() = default;
  virtual ~call_result_t() = default;
  call_result_t(const call_result_t&) = delete;
  call_result_t& operator=(const call_result_t&) = delete;

  virtual void call(const builtin_args_t& args) { (void)args; }
  virtual bool is_scalar() const { return false; }
  virtual bool is_array() const { return false; }
  virtual bool is_empty() const { return true; }
  virtual void get_string(string_t& out) { (void)out; }
  virtual void get_list(string_list_t& out) { (void)out; }
  virtual const string_list_t* held_list() { return nullptr; }
  virtual const string_t* held_string() { return nullptr; }
  virtual string_list_t* temporary_list() { return nullptr; }
};

// Return type string: the text keeps the previous call's value until the handler sets it.
class string_result_t : public call_result_t {
 public:
  string_result_t(const builtin_func_t& func, run_context_t* run) : func_(func), run_(run) {}
  void call(const builtin_args_t& args) override;
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void get_string(string_t& out) override { out.assign(result_); }
  const string_t* held_string() override { return &result_; }

 private:
  const builtin_func_t& func_;
  run_context_t* run_;
  string_t result_;
};

// Return type string[]: the list is cleared before every call.
class list_result_t : public call_result_t {
 public:
  list_result_t(const builtin_func_t& func, run_context_t* run) : func_(func), run_(run) {}
  void call(const builtin_args_t& args) override;
  bool is_array() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void get_list(string_list_t& out) override { out.append_all(result_); }
  const string_list_t* held_list() override { return &result_; }
  string_list_t* temporary_list() override { return &result_; }

 private:
  const builtin_func_t& func_;
  run_context_t* run_;
  string_list_t result_;
  string_pool_t previous_;  // strings for the next call to reuse
};

// A built-in call. Built with its name when `(` is read, arguments added as they are parsed,
// then resolved once when the call is complete. Types are the call result's; until then the
// node is neither scalar nor array.
class call_node_t : public expr_node_t {
 public:
  // The registry is not owned and outlives the tree.
  call_node_t(const builtin_registry_t& registry, string_t name);
  ~call_node_t() override;

  // Takes ownership of argument.
  void add_argument(expr_ptr_t argument);

  // Chooses the overload for the arguments' types through the registry. False after the
  // registry has printed its "no appropriate function found" report at file and line.
  [[nodiscard]] bool resolve(const char* file, unsigned line);
  // Makes the string or list result holder for func (return type 2: string, else list).
  void set_overload(const builtin_func_t& func);
  const builtin_func_t* overload() const { return overload_; }

  bool is_scalar() const override { return result_ != nullptr && result_->is_scalar(); }
  bool is_array() const override { return result_ != nullptr && result_->is_array(); }
  bool is_empty() const override { return result_ == nullptr || result_->is_empty(); }
  void evaluate() override;
  void get_string(string_t& out) override {
    if (result_ != nullptr) result_->get_string(out);
  }
  void get_list(string_list_t& out) override {
    if (result_ != nullptr) result_->get_list(out);
  }
  const string_list_t* held_list() override {
    return result_ != nullptr ? result_->held_list() : nullptr;
  }
  const string_t* held_string() override {
    return result_ != nullptr ? result_->held_string() : nullptr;
  }
  string_list_t* temporary_list() override {
    return result_ != nullptr ? result_->temporary_list() : nullptr;
  }

 private:
  const builtin_registry_t& registry_;
  string_t name_;
  builtin_args_t arguments_;  // owned
  const builtin_func_t* overload_ = nullptr;
  std::unique_ptr<call_result_t> result_;
};

// Base of the nodes with two owned operands.
class binary_node_t : public expr_node_t {
 public:
  binary_node_t(expr_ptr_t left, expr_ptr_t right);
  ~binary_node_t() override;

 protected:
  expr_ptr_t left_;
  expr_ptr_t right_;
};

// `+` on two scalars: both operands are evaluated before either is read.
class string_add_node_t : public binary_node_t {
 public:
  using binary_node_t::binary_node_t;
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void evaluate() override;
  void get_string(string_t& out) override { out.assign(result_); }
  const string_t* held_string() override { return &result_; }

 private:
  string_t result_;
  string_t right_text_;  // kept between evaluations for its buffer
};

// `+` on two arrays: the items of left, then of right (empty strings kept).
class array_add_node_t : public binary_node_t {
 public:
  using binary_node_t::binary_node_t;
  bool is_array() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void evaluate() override;
  void get_list(string_list_t& out) override { out.append_all(result_); }
  const string_list_t* held_list() override { return &result_; }
  string_list_t* temporary_list() override { return &result_; }

 private:
  string_list_t result_;
};

// Base of the nodes whose value is a truth text: "true" or "".
class truth_node_t : public binary_node_t {
 public:
  using binary_node_t::binary_node_t;
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void get_string(string_t& out) override { out.assign(result_); }

 protected:
  void set_truth(bool value) { result_ = value ? "true" : ""; }
  string_t result_;
};

// `==`: texts when the left operand is scalar, lists otherwise; `empty == l` with an array l
// also compares lists, so it is "true" only when l has no items.
class equal_node_t : public truth_node_t {
 public:
  equal_node_t(expr_ptr_t left, expr_ptr_t right);
  void evaluate() override;

 protected:
  bool equal_values();

 private:
  bool compare_lists_;
  string_t left_text_, right_text_;  // kept between evaluations for their buffers
};

// `!=`: the negation of `==`.
class not_equal_node_t : public equal_node_t {
 public:
  using equal_node_t::equal_node_t;
  void evaluate() override;
};

// `&&`: the right operand is evaluated only when the left one is true.
class and_node_t : public truth_node_t {
 public:
  using truth_node_t::truth_node_t;
  void evaluate() override;
};

// `||`: the right operand is evaluated only when the left one is empty.
class or_node_t : public truth_node_t {
 public:
  using truth_node_t::truth_node_t;
  void evaluate() override;
};

// Prefix `!`.
class not_node_t : public expr_node_t {
 public:
  explicit not_node_t(expr_ptr_t operand);
  ~not_node_t() override;
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return result_.empty(); }
  void evaluate() override;
  void get_string(string_t& out) override { out.assign(result_); }

 private:
  expr_ptr_t operand_;
  string_t result_;
};

// `=` and `+=`: the target must be a reference node (get_variable() not null); the grammar
// refuses any other target before building the node. The node's value is the target's.
class store_node_t : public expr_node_t {
 public:
  store_node_t(expr_ptr_t target, expr_ptr_t source);
  ~store_node_t() override;
  bool is_scalar() const override { return target_->is_scalar(); }
  bool is_array() const override { return target_->is_array(); }
  bool is_empty() const override { return target_->is_empty(); }
  void get_string(string_t& out) override { target_->get_string(out); }
  void get_list(string_list_t& out) override { target_->get_list(out); }
  const string_list_t* held_list() override { return target_->held_list(); }
  const string_t* held_string() override { return target_->held_string(); }

 protected:
  expr_ptr_t target_;
  expr_ptr_t source_;
};

class assign_node_t : public store_node_t {
 public:
  using store_node_t::store_node_t;
  void evaluate() override;
};

class append_node_t : public store_node_t {
 public:
  using store_node_t::store_node_t;
  void evaluate() override;
};

}  // namespace zelkc
