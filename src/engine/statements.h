// Statements of the program tree and the completion codes by which break and halt travel up
// through blocks, ifs and loops. Built by the script grammar's reductions (script/).
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "engine/expr_node.h"
#include "engine/scope.h"

namespace zelkc {

// Completion codes of stmt_t::execute and scope_t::execute.
constexpr int32_t completion_next = 0;   // go on with the next statement
constexpr int32_t completion_halt = 1;   // stop the whole run
constexpr int32_t completion_break = 2;  // leave the innermost enclosing loop

class stmt_t {
 public:
  stmt_t() = default;
  virtual ~stmt_t() = default;
  stmt_t(const stmt_t&) = delete;
  stmt_t& operator=(const stmt_t&) = delete;

  virtual int32_t execute() { return completion_next; }
};

using stmt_ptr_t = std::unique_ptr<stmt_t>;

// `;`
class empty_stmt_t : public stmt_t {};

// `halt;`
class halt_stmt_t : public stmt_t {
 public:
  int32_t execute() override { return completion_halt; }
};

// `break;`
class break_stmt_t : public stmt_t {
 public:
  int32_t execute() override { return completion_break; }
};

// expression `;`
class expr_stmt_t : public stmt_t {
 public:
  explicit expr_stmt_t(std::unique_ptr<expr_node_t> expression);
  ~expr_stmt_t() override;
  int32_t execute() override;

 private:
  std::unique_ptr<expr_node_t> expression_;
};

// `{ ... }`: owns the block's scope.
class block_stmt_t : public stmt_t {
 public:
  explicit block_stmt_t(std::unique_ptr<scope_t> scope);
  ~block_stmt_t() override;
  int32_t execute() override { return scope_->execute(); }
  scope_t& scope() { return *scope_; }

 private:
  std::unique_ptr<scope_t> scope_;
};

// `if (c) s` and `if (c) s else t`; else_statement may be null. Codes of the branch taken
// pass through unchanged.
class if_stmt_t : public stmt_t {
 public:
  if_stmt_t(std::unique_ptr<expr_node_t> condition, stmt_ptr_t then_statement,
            stmt_ptr_t else_statement);
  ~if_stmt_t() override;
  int32_t execute() override;

 private:
  std::unique_ptr<expr_node_t> condition_;
  stmt_ptr_t then_;
  stmt_ptr_t else_;
};

// `while (c) s`: break ends the loop and becomes 0; halt is passed up.
class while_stmt_t : public stmt_t {
 public:
  while_stmt_t(std::unique_ptr<expr_node_t> condition, stmt_ptr_t body);
  ~while_stmt_t() override;
  int32_t execute() override;

 private:
  std::unique_ptr<expr_node_t> condition_;
  stmt_ptr_t body_;
};

// `foreach (name in collection) body`. Built when the header's `)` is read: it makes the
// loop's own scope (owned) inside enclosing, declaring the loop variable there; the parser
// then makes loop_scope() current, adds the body to it with add_statement, and returns to
// enclosing(), which is not owned.
class foreach_stmt_t : public stmt_t {
 public:
  foreach_stmt_t(scope_t& enclosing, string_t name, std::unique_ptr<expr_node_t> collection,
                 const char* file, uint32_t line);
  ~foreach_stmt_t() override;
  int32_t execute() override { return loop_scope_->execute(); }

  scope_t& enclosing() { return enclosing_; }
  foreach_scope_t& loop_scope() { return *loop_scope_; }

 private:
  scope_t& enclosing_;
  std::unique_ptr<foreach_scope_t> loop_scope_;
};

}  // namespace zelkc
