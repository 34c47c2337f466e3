// pp_cond_t: the condition tree of an #if or #elif, built by the reduction actions while the
// condition is parsed and evaluated once its directive line is complete.
#pragma once

#include <memory>

namespace zelkc {

class pp_cond_t {
 public:
  enum class kind_t { true_constant, false_constant, not_op, and_op, or_op };

  static std::unique_ptr<pp_cond_t> constant(bool value);
  static std::unique_ptr<pp_cond_t> negation(std::unique_ptr<pp_cond_t> child);
  static std::unique_ptr<pp_cond_t> both(std::unique_ptr<pp_cond_t> left,
                                         std::unique_ptr<pp_cond_t> right);
  static std::unique_ptr<pp_cond_t> either(std::unique_ptr<pp_cond_t> left,
                                           std::unique_ptr<pp_cond_t> right);

  // && evaluates its right operand only when the left one holds, || only when it does not.
  bool evaluate() const;

 private:
  explicit pp_cond_t(kind_t kind) : kind_(kind) {}

  kind_t kind_;
  std::unique_ptr<pp_cond_t> left_;  // the only child of not_op
  std::unique_ptr<pp_cond_t> right_;
};

}  // namespace zelkc
