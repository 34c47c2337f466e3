// Script variables: the abstract variable_t and its string, string[] and foreach-loop kinds.
// Declared into var_table_t (scope.h), read and written through reference nodes (expr_nodes.h).
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "core/string_list.h"
#include "engine/expr_node.h"

namespace zelkc {

class variable_t {
 public:
  variable_t() = default;
  virtual ~variable_t() = default;
  variable_t(const variable_t&) = delete;
  variable_t& operator=(const variable_t&) = delete;

  virtual bool is_scalar() const { return false; }
  virtual bool is_array() const { return false; }
  virtual bool is_empty() const { return true; }
  // Called whenever the variable's scope starts to run.
  virtual void reset() {}
  // A new reference node standing for this variable (the caller owns it); null for the base.
  virtual std::unique_ptr<expr_node_t> make_reference() { return nullptr; }
  // Replaces out with the text (scalar kinds only).
  virtual void get_string(string_t& out) { (void)out; }
  // Appends copies of the items to out (array kind only).
  virtual void get_list(string_list_t& out) { (void)out; }
  // Evaluate e and store its value (e stays owned by the caller).
  virtual void assign_from(expr_node_t& e) { (void)e; }
  virtual void append_from(expr_node_t& e) { (void)e; }
};

// A `string` variable.
class scalar_var_t : public variable_t {
 public:
  bool is_scalar() const override { return true; }
  bool is_empty() const override { return value_.empty(); }
  void reset() override { value_.clear(); }
  std::unique_ptr<expr_node_t> make_reference() override;
  void get_string(string_t& out) override { out.assign(value_); }
  void assign_from(expr_node_t& e) override;
  void append_from(expr_node_t& e) override;

  const string_t& value() const { return value_; }

 protected:
  string_t value_;

 private:
  string_t incoming_;  // the value being stored, kept between stores for its buffer
};

// A `string[]` variable. Invariant: it never holds an empty string; every list stored into
// it loses its empty strings first.
class array_var_t : public variable_t {
 public:
  bool is_array() const override { return true; }
  bool is_empty() const override { return value_.empty(); }
  void reset() override { value_.clear(); }
  std::unique_ptr<expr_node_t> make_reference() override;
  void get_list(string_list_t& out) override { out.append_all(value_); }
  void assign_from(expr_node_t& e) override;
  void append_from(expr_node_t& e) override;

  const string_list_t& value() const { return value_; }

 private:
  string_list_t value_;
};

// The variable of a foreach loop: a string variable walking a copy of the collection taken
// when the loop starts, so the body cannot disturb the iteration.
class loop_var_t : public scalar_var_t {
 public:
  // source: the loop's collection expression (array or `empty`); owned.
  explicit loop_var_t(std::unique_ptr<expr_node_t> source);
  ~loop_var_t() override;

  // Starts an iteration: evaluates the source once and copies its items; the value becomes
  // the first item (an empty collection leaves the value as it was).
  void reset() override;
  bool done() const { return position_ >= items_.count(); }
  // Moves to the next item, if any, and makes it the value.
  void advance();

 private:
  std::unique_ptr<expr_node_t> source_;
  string_list_t items_;
  uint32_t position_ = 0;
};

}  // namespace zelkc
