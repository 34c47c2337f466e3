// Calls a built-in through its record in a family's table, as a call node does, with literal
// scalar and list arguments. A name with no overload that fits is the target's own fault.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "builtins/run_context.h"
#include "engine/builtin.h"

namespace zelkc::fuzz {

// The run that one input's calls share, made on first use; fresh_run() drops it.
inline std::unique_ptr<run_context_t>& run_slot() {
  static std::unique_ptr<run_context_t> slot;
  return slot;
}
inline run_context_t& current_run() {
  if (run_slot() == nullptr) run_slot() = std::make_unique<run_context_t>();
  return *run_slot();
}
inline void fresh_run() { run_slot().reset(); }

class literal_node_t : public expr_node_t {
 public:
  explicit literal_node_t(const std::string& text) : scalar_(true), text_(std::string_view(text)) {}
  explicit literal_node_t(const std::vector<std::string>& items) : scalar_(false) {
    for (const std::string& item : items) list_.append_copy(string_t(std::string_view(item)));
  }
  bool is_scalar() const override { return scalar_; }
  bool is_array() const override { return !scalar_; }
  bool is_empty() const override { return scalar_ ? text_.empty() : list_.empty(); }
  void get_string(string_t& out) override {
    if (scalar_) out = text_;
  }
  void get_list(string_list_t& out) override {
    if (!scalar_) out.append_all(list_);
  }
  const string_list_t* held_list() override { return scalar_ ? nullptr : &list_; }

 private:
  bool scalar_;
  string_t text_;
  string_list_t list_;
};

using arg_t = std::variant<std::string, std::vector<std::string>>;

struct call_result_t {
  std::string text;
  std::vector<std::string> list;
};

// With pool set, a list result is built as a call node's later evaluations build it, from the
// strings of the list before (which go back to the pool afterwards).
inline call_result_t call(std::span<const builtin_func_t> family, const char* name,
                          const std::vector<arg_t>& args, string_pool_t* pool = nullptr) {
  std::vector<std::unique_ptr<literal_node_t>> nodes;
  builtin_args_t vec(4);
  for (const arg_t& a : args) {
    nodes.push_back(
        std::visit([](const auto& v) { return std::make_unique<literal_node_t>(v); }, a));
    vec.append(nodes.back().get());
  }
  for (const builtin_func_t& f : family) {
    if (std::strcmp(f.name, name) != 0) continue;
    uint32_t n = 0;
    bool fits = true;
    for (; f.params[n].name != nullptr; ++n) {
      fits = fits && n < vec.count() && (f.params[n].type == type_string) == vec.at(n)->is_scalar();
    }
    if (!fits || n != vec.count()) continue;
    string_t text("stale");
    string_list_t list;
    builtin_result_t result = f.return_type == type_string ? builtin_result_t::for_text(text)
                                                           : builtin_result_t::for_list(list, pool);
    (void)f.handler(current_run(), vec, result);
    call_result_t out;
    out.text = std::string(text.view());
    for (const string_t& s : list) out.list.emplace_back(s.view());
    if (pool != nullptr) list.move_items_to(*pool);
    return out;
  }
  std::fprintf(stderr, "fuzz target: no overload of %s fits\n", name);
  std::abort();
}

}  // namespace zelkc::fuzz
