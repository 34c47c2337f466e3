// script_parser_t: the script grammar plugged into parse_engine_t. Its reductions
// (script_actions.cpp) build the program tree into the scope handed in, declare variables,
// run the checks below and resolve calls while the script is read.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "engine/builtin_registry.h"
#include "engine/expr_node.h"
#include "engine/scope.h"
#include "parse/parse_engine.h"
#include "preprocessor/pp_text.h"
#include "script/script_lexer.h"

namespace zelkc {

// The value of an open_block entry: the block's scope, owned from the moment `{` is read so
// that a parse stopped inside the block frees it, and the scope that was current before.
struct open_block_t {
  std::unique_ptr<scope_t> scope;
  scope_t* previous;
};

class script_parser_t : public parse_engine_t {
 public:
  // text and registry outlive the parser; the tree is built into scope, which keeps it.
  script_parser_t(const pp_text_t& text, const builtin_registry_t& registry, scope_t& scope);
  ~script_parser_t() override;

  // Reads the whole script: 0 when it was accepted, -1 after a syntax error, -2 after a
  // failed check, or a negative lexer code. Every error has been reported.
  [[nodiscard]] int32_t parse();

  const builtin_registry_t& registry() const { return registry_; }
  scope_t& current_scope() { return *current_; }
  void set_current_scope(scope_t& scope) { current_ = &scope; }
  uint32_t loop_depth() const { return loop_depth_; }
  void enter_loop() { ++loop_depth_; }
  void leave_loop() { --loop_depth_; }
  // The lexer's position now, for checks that print it.
  const char* lexer_file() const { return lexer_.file(); }
  uint32_t lexer_line() const { return lexer_.line(); }

  // The checks run by the reductions. Each returns true, or prints its message and returns
  // false; the caller then frees what it was handed and stops the parse with stop().
  bool check_type_name(const string_t& type_name, const char* file, uint32_t line);
  bool check_not_declared(const var_entry_t* previous, const string_t& name);
  bool check_break();
  bool check_iterable(const expr_node_t& collection);
  bool check_assign(const expr_node_t& target, const expr_node_t& source, const char* file,
                    uint32_t line);
  bool check_append(const expr_node_t& target, const expr_node_t& source, const char* file,
                    uint32_t line);
  bool check_store_target(expr_node_t& target, const char* file, uint32_t line);
  bool check_compare(const expr_node_t& left, const expr_node_t& right, const char* file,
                     uint32_t line);
  bool check_add(const expr_node_t& left, const expr_node_t& right, const char* file,
                 uint32_t line);
  bool check_function_name(const string_t& name);
  bool check_depth(const expr_node_t& node);
  // Reports an unknown variable name.
  void report_unknown_variable(const string_t& name);

  // Stops the parse after a failed check.
  void stop() { set_status(parse_stopped); }

 protected:
  int32_t next_token(void*& value) override;
  void report_error() override;
  const parse_row_t& row(int32_t index) const override;
  const int32_t* pattern(int32_t index) const override;
  int32_t start_symbol() const override;
  void delete_value(int32_t symbol, void* value) override;

 private:
  const builtin_registry_t& registry_;
  scope_t* current_;
  script_lexer_t lexer_;
  uint32_t loop_depth_ = 0;
};

}  // namespace zelkc
