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

#include "builtins/builtin_test_util.h"
#include "engine/builtin.h"

namespace zelkc::testing_support {

using arg_value_t = std::variant<std::string, std::vector<std::string>>;

struct call_result_t {
  std::string text;
  std::vector<std::string> list;
};

// Runs the overload whose parameter kinds fit the arguments. What the built-in writes goes to
// the sink in force, so a test's own capture (or a death test) sees it.
inline call_result_t call_builtin(std::span<const builtin_func_t> family, const char* name,
                                  std::vector<arg_value_t> args) {
  std::vector<std::unique_ptr<test::arg_node_t>> nodes;
  builtin_args_t vec(4);
  for (arg_value_t& a : args) {
    if (auto* text = std::get_if<std::string>(&a)) {
      nodes.push_back(std::make_unique<test::arg_node_t>(std::move(*text)));
    } else {
      nodes.push_back(std::make_unique<test::arg_node_t>(std::get<1>(std::move(a))));
    }
    vec.append(nodes.back().get());
  }
  test::outcome_t out = test::call_nodes(family, name, vec, false);
  return {std::move(out.text), std::move(out.list)};
}

}  // namespace zelkc::testing_support
