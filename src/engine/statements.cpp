// Execution of the statement kinds: how break and halt leave ifs, blocks and loops.
#include "engine/statements.h"

namespace zelkc {

// Turns conditions and nested statements into control flow. A condition is evaluated first and
// counts as false when its result is empty. Codes from nested statements travel upward as return
// values, and the while loop here turns a break into normal completion.
expr_stmt_t::expr_stmt_t(std::unique_ptr<expr_node_t> expression)
    : expression_(std::move(expression)) {}
expr_stmt_t::~expr_stmt_t() = default;

int32_t expr_stmt_t::execute() {
  expression_->evaluate();
  return completion_next;
}

block_stmt_t::block_stmt_t(std::unique_ptr<scope_t> scope) : scope_(std::move(scope)) {}
block_stmt_t::~block_stmt_t() = default;

if_stmt_t::if_stmt_t(std::unique_ptr<expr_node_t> condition, stmt_ptr_t then_statement,
                     stmt_ptr_t else_statement)
    : condition_(std::move(condition)),
      then_(std::move(then_statement)),
      else_(std::move(else_statement)) {}
if_stmt_t::~if_stmt_t() = default;

int32_t if_stmt_t::execute() {
  condition_->evaluate();
  // Without an else, a false condition completes normally. The then branch has no such null check,
  // so it must always be given.
  if (condition_->is_empty()) return else_ != nullptr ? else_->execute() : completion_next;
  return then_->execute();
}

while_stmt_t::while_stmt_t(std::unique_ptr<expr_node_t> condition, stmt_ptr_t body)
    : condition_(std::move(condition)), body_(std::move(body)) {}
while_stmt_t::~while_stmt_t() = default;

int32_t while_stmt_t::execute() {
  for (;;) {
    // Evaluated again before each pass, so changes made by the body can end the loop.
    condition_->evaluate();
    if (condition_->is_empty()) return completion_next;
    int32_t code = body_->execute();
    // Break is absorbed here, since passing 2 upward would end an outer loop too. A halt, 1, takes
    // the next line and leaves every loop.
    if (code == completion_break) return completion_next;
    if (code != completion_next) return code;
  }
}

// The loop's table links to the enclosing scope's table, so that scope must outlive this
// statement.
foreach_stmt_t::foreach_stmt_t(scope_t& enclosing, string_t name,
                               std::unique_ptr<expr_node_t> collection, const char* file,
                               uint32_t line)
    : enclosing_(enclosing),
      loop_scope_(std::make_unique<foreach_scope_t>(&enclosing.table(), std::move(name),
                                                    std::move(collection), file, line)) {}
foreach_stmt_t::~foreach_stmt_t() = default;

}  // namespace zelkc
