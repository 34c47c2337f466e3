// Test helper for the built-in families: calls a built-in through its record, as a call node
// does, with literal scalar and list arguments and captured stderr.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "builtins/run_context.h"
#include "core/diag.h"
#include "engine/builtin.h"

namespace zelkc::test {

// The run that the calls of one test share, made on first use and dropped when the test ends,
// so no state of one test reaches the next; fresh_run() starts another within a test.
inline std::unique_ptr<run_context_t>& run_slot() {
  static std::unique_ptr<run_context_t> slot;
  return slot;
}
inline run_context_t& current_run() {
  std::unique_ptr<run_context_t>& slot = run_slot();
  if (slot == nullptr) slot = std::make_unique<run_context_t>();
  return *slot;
}
inline void fresh_run() { run_slot().reset(); }

class fresh_run_listener_t : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { fresh_run(); }
};
inline const bool fresh_run_listener_installed =
    (::testing::UnitTest::GetInstance()->listeners().Append(new fresh_run_listener_t), true);

class arg_node_t : public expr_node_t {
 public:
  explicit arg_node_t(std::string text) : is_list_(false) { texts_.push_back(std::move(text)); }
  explicit arg_node_t(std::vector<std::string> items) : is_list_(true), texts_(std::move(items)) {}
  bool is_scalar() const override { return !is_list_; }
  bool is_array() const override { return is_list_; }
  bool is_empty() const override { return texts_.empty() || texts_[0].empty(); }
  void get_string(string_t& out) override {
    if (!is_list_) out = string_t(std::string_view(texts_[0]));
  }
  void get_list(string_list_t& out) override {
    if (!is_list_) return;
    for (const std::string& t : texts_) out.append_copy(string_t(std::string_view(t)));
  }

 private:
  bool is_list_;
  std::vector<std::string> texts_;
};

// One argument: a scalar (from a text) or a list (from a braced list of texts).
struct arg_t {
  arg_t(const char* text) : node(std::make_unique<arg_node_t>(std::string(text))) {}  // NOLINT
  arg_t(std::string text) : node(std::make_unique<arg_node_t>(std::move(text))) {}    // NOLINT
  arg_t(std::initializer_list<const char*> items)                                     // NOLINT
      : node(std::make_unique<arg_node_t>(std::vector<std::string>(items.begin(), items.end()))) {}
  static arg_t list(std::vector<std::string> items) { return arg_t(std::move(items)); }
  std::unique_ptr<arg_node_t> node;

 private:
  explicit arg_t(std::vector<std::string> items)
      : node(std::make_unique<arg_node_t>(std::move(items))) {}
};

struct outcome_t {
  std::string text;               // string result
  std::vector<std::string> list;  // string[] result
  std::string err;                // everything written to the diagnostic sink
};

// The overload of name whose parameter kinds match the arguments, or null.
inline const builtin_func_t* find_overload(std::span<const builtin_func_t> family, const char* name,
                                           const builtin_args_t& args) {
  for (const builtin_func_t& f : family) {
    if (std::strcmp(f.name, name) != 0) continue;
    uint32_t n = 0;
    bool fits = true;
    for (; f.params[n].name != nullptr; ++n) {
      fits =
          fits && n < args.count() && (f.params[n].type == type_string) == args.at(n)->is_scalar();
    }
    if (fits && n == args.count()) return &f;
  }
  return nullptr;
}

// Runs the overload of name that fits the argument nodes. The text result starts out stale, as
// a call node's does on its second evaluation. Messages are captured into err unless the caller
// wants them to reach the sink in force (a death test must see them on standard error).
inline outcome_t call_nodes(std::span<const builtin_func_t> family, const char* name,
                            const builtin_args_t& args, bool capture_messages = true) {
  outcome_t out;
  const builtin_func_t* chosen = find_overload(family, name, args);
  if (chosen == nullptr) {
    ADD_FAILURE() << "no overload of " << name << " fits";
    return out;
  }
  string_t text("stale");
  string_list_t list;
  builtin_result_t result = chosen->return_type == type_string ? builtin_result_t::for_text(text)
                                                               : builtin_result_t::for_list(list);
  if (capture_messages) {
    scoped_diag_capture_t capture;
    (void)chosen->handler(current_run(), args, result);
    out.err = capture.text();
  } else {
    (void)chosen->handler(current_run(), args, result);
  }
  if (chosen->return_type == type_string) {
    out.text = std::string(text.view());
  } else {
    for (const string_t& s : list) out.list.emplace_back(s.view());
  }
  return out;
}

inline outcome_t call(std::span<const builtin_func_t> family, const char* name,
                      std::initializer_list<arg_t> args_in) {
  builtin_args_t args;
  for (const arg_t& a : args_in) args.append(a.node.get());
  return call_nodes(family, name, args);
}

}  // namespace zelkc::test
