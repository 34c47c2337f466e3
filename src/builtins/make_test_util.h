// Test support for the make_ and cpp_ families: calls a built-in through its record, with
// literal arguments, the way a call node does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/builtin.h"

namespace zelkc::testing_support {

using arg_value_t = std::variant<std::string, std::vector<std::string>>;

class literal_node_t final : public expr_node_t {
 public:
  explicit literal_node_t(arg_value_t value) : value_(std::move(value)) {}
  bool is_scalar() const override { return value_.index() == 0; }
  bool is_array() const override { return value_.index() == 1; }
  void get_string(string_t& out) override {
    if (const auto* s = std::get_if<std::string>(&value_)) out = string_t(std::string_view(*s));
  }
  void get_list(string_list_t& out) override {
    if (const auto* l = std::get_if<std::vector<std::string>>(&value_)) {
      for (const std::string& item : *l) out.append_copy(item.c_str());
    }
  }

 private:
  arg_value_t value_;
};

struct call_result_t {
  std::string text;
  std::vector<std::string> list;
};

// Picks the overload whose parameter kinds fit the arguments, as the registry would.
inline call_result_t call_builtin(std::span<const builtin_func_t> family, const char* name,
                                  std::vector<arg_value_t> args) {
  std::vector<std::unique_ptr<literal_node_t>> nodes;
  builtin_args_t vec(4);
  for (arg_value_t& a : args) {
    nodes.push_back(std::make_unique<literal_node_t>(std::move(a)));
    vec.append(nodes.back().get());
  }
  for (const builtin_func_t& f : family) {
    if (std::strcmp(f.name, name) != 0) continue;
    uint32_t n = 0;
    bool fits = true;
    for (; f.params[n].name != nullptr; ++n) {
      if (n >= vec.count() || (f.params[n].type == type_string) != vec[n]->is_scalar()) {
        fits = false;
      }
    }
    if (!fits || n != vec.count()) continue;
    string_t text("stale");  // a call node keeps the previous value; handlers must assign
    string_list_t list;
    builtin_result_t result;
    if (f.return_type == type_string) {
      result.text = &text;
    } else {
      result.list = &list;
    }
    f.handler(vec, result);
    call_result_t out;
    out.text = text.c_str();
    for (const string_t& item : list) out.list.emplace_back(item.c_str());
    if (f.return_type != type_string) out.text.clear();
    return out;
  }
  ADD_FAILURE() << "no overload of " << name << " fits";
  return {};
}

}  // namespace zelkc::testing_support
