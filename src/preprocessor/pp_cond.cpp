// pp_cond_t: building and evaluating condition trees.
#include "preprocessor/pp_cond.h"

#include <utility>

namespace zelkc {

// Builds condition trees from the leaves up and evaluates them recursively. Each operator builder
// takes over its operands and moves them into a new node, so the root owns the whole tree.
// evaluate() follows the child pointers without a null check: a not_op needs its left_ child, and
// the two binary kinds need both children set before the tree is evaluated.
std::unique_ptr<pp_cond_t> pp_cond_t::constant(bool value) {
  return std::unique_ptr<pp_cond_t>(
      new pp_cond_t(value ? kind_t::true_constant : kind_t::false_constant));
}

std::unique_ptr<pp_cond_t> pp_cond_t::negation(std::unique_ptr<pp_cond_t> child) {
  std::unique_ptr<pp_cond_t> node(new pp_cond_t(kind_t::not_op));
  node->left_ = std::move(child);
  return node;
}

std::unique_ptr<pp_cond_t> pp_cond_t::both(std::unique_ptr<pp_cond_t> left,
                                           std::unique_ptr<pp_cond_t> right) {
  std::unique_ptr<pp_cond_t> node(new pp_cond_t(kind_t::and_op));
  node->left_ = std::move(left);
  node->right_ = std::move(right);
  return node;
}

std::unique_ptr<pp_cond_t> pp_cond_t::either(std::unique_ptr<pp_cond_t> left,
                                             std::unique_ptr<pp_cond_t> right) {
  std::unique_ptr<pp_cond_t> node(new pp_cond_t(kind_t::or_op));
  node->left_ = std::move(left);
  node->right_ = std::move(right);
  return node;
}

bool pp_cond_t::evaluate() const {
  switch (kind_) {
    case kind_t::true_constant:
      return true;
    case kind_t::false_constant:
      return false;
    case kind_t::not_op:
      return !left_->evaluate();
    case kind_t::and_op:
      return left_->evaluate() && right_->evaluate();
    case kind_t::or_op:
      return left_->evaluate() || right_->evaluate();
  }
  // Each enumerator returns inside the switch; this covers a kind_ outside the enumeration.
  return false;
}

}  // namespace zelkc
