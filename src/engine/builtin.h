// The records that describe built-in functions, and the handler rule every built-in family
// follows. Families define their records at the bottom of their unit (src/builtins/);
// builtin_registry_t (this folder) sorts and resolves them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "core/growable_array.h"
#include "core/string.h"
#include "core/string_list.h"
#include "engine/expr_node.h"

namespace zelkc {

constexpr int32_t type_string = 2;
constexpr int32_t type_string_list = 3;

using builtin_args_t = ptr_vec_t<expr_node_t>;

// The state of the run that handlers work on. Defined by the built-in families
// (builtins/run_context.h); the engine only hands it on.
struct run_context_t;

// Proof that a handler delivered its result: only builtin_result_t makes one, when the result
// is assigned, so a handler that forgets to assign its result on some path does not compile.
class builtin_done_t {
  friend class builtin_result_t;
  builtin_done_t() = default;
};

// Where a handler delivers its result: text for return type string, list for string[].
// The text still holds the previous evaluation's value, so a handler assigns it on every
// path; the list has been emptied by the call node before the call. The pool, when there is
// one, holds the previous evaluation's strings for append_copy(text, length, *pool).
class builtin_result_t {
 public:
  static builtin_result_t for_text(string_t& text) {
    return builtin_result_t(&text, nullptr, nullptr);
  }
  static builtin_result_t for_list(string_list_t& list, string_pool_t* pool = nullptr) {
    return builtin_result_t(nullptr, &list, pool);
  }

  // String results.
  builtin_done_t set(const string_t& value) {
    *text_ = value;
    return {};
  }
  // A value made for the result: its buffer becomes the result's.
  builtin_done_t set(string_t&& value) {
    *text_ = std::move(value);
    return {};
  }
  builtin_done_t set(const char* value) {
    text_->assign(value);
    return {};
  }
  builtin_done_t set_empty() {
    text_->clear();
    return {};
  }
  // The text, for a handler that builds its result in place (the buffer is reused); it still
  // holds the previous value until the handler writes it. Then done().
  string_t& text() { return *text_; }
  builtin_done_t done() { return {}; }

  // List results: fill list() (emptied before the call), then done().
  string_list_t& list() { return *list_; }
  string_pool_t* pool() { return pool_; }

 private:
  builtin_result_t(string_t* text, string_list_t* list, string_pool_t* pool)
      : text_(text), list_(list), pool_(pool) {}
  string_t* text_;
  string_list_t* list_;
  string_pool_t* pool_;
};

// Called with the run's state and the call's arguments, already evaluated left to right; the
// overload choice guarantees their kinds match the parameters.
using builtin_handler_t = builtin_done_t (*)(run_context_t& run, const builtin_args_t& args,
                                             builtin_result_t& result);

struct builtin_param_t {
  const char* name;         // null in the entry that ends a parameter array
  int32_t type;             // type_string or type_string_list
  const char* description;  // or null
};

struct builtin_func_t {
  const char* name;
  builtin_handler_t handler;
  int32_t return_type;
  const builtin_param_t* params;  // ended by an entry with a null name; never null
  const char* description;
};

// Argument readers for handlers.
inline string_t arg_string(const builtin_args_t& args, uint32_t index) {
  string_t s;
  args.at(index)->get_string(s);
  return s;
}
inline string_list_t arg_list(const builtin_args_t& args, uint32_t index) {
  string_list_t l;
  args.at(index)->get_list(l);
  return l;
}

// A string argument read in place when its node holds the string (and no NUL stands in it,
// where a copy would end), else through one copy; the same text arg_string would return.
// Lives within the handler's call.
class arg_string_view_t {
 public:
  arg_string_view_t(const builtin_args_t& args, uint32_t index) {
    expr_node_t& node = *args.at(index);
    text_ = node.held_string();
    if (text_ == nullptr || std::memchr(text_->text(), '\0', text_->length()) != nullptr) {
      node.get_string(copy_.emplace());
      text_ = &*copy_;
    }
  }
  arg_string_view_t(const arg_string_view_t&) = delete;
  arg_string_view_t& operator=(const arg_string_view_t&) = delete;

  const string_t& text() const { return *text_; }

 private:
  const string_t* text_;
  std::optional<string_t> copy_;  // made only when needed, as a string always allocates
};

// A list argument read in place when its node holds the list, else through one copy; the
// same items arg_list would return. Lives within the handler's call.
class arg_list_view_t {
 public:
  arg_list_view_t(const builtin_args_t& args, uint32_t index) {
    expr_node_t& node = *args.at(index);
    list_ = node.held_list();
    if (list_ == nullptr) list_ = &node_copy(node);
  }
  arg_list_view_t(const arg_list_view_t&) = delete;
  arg_list_view_t& operator=(const arg_list_view_t&) = delete;

  const string_list_t& list() const { return *list_; }

 private:
  // Made only when needed: most list arguments are held by their nodes.
  const string_list_t& node_copy(expr_node_t& node) {
    node.get_list(copy_.emplace());
    return *copy_;
  }

  const string_list_t* list_;
  std::optional<string_list_t> copy_;
};

}  // namespace zelkc
