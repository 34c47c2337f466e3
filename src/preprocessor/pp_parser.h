// pp_parser_t: runs the directive grammar (pp_grammar.h) over one source file, pulling tokens
// from its own pp_lexer_t. Each active #include runs a nested pp_parser_t on the same symbol
// table and pp_text_t.
#pragma once

#include <cstdint>

#include "core/growable_array.h"
#include "parse/parse_engine.h"
#include "preprocessor/pp_lexer.h"
#include "preprocessor/pp_symbol_table.h"
#include "preprocessor/pp_text.h"

namespace zelkc {

// One open #if: the active state to take at #else, and the one to restore at #endif.
struct pp_cond_entry_t {
  bool else_value;
  bool outer_active;
};

class pp_parser_t final : public parse_engine_t {
 public:
  pp_parser_t(pp_symbol_table_t& symbols, pp_text_t& text);
  ~pp_parser_t() override = default;

  // 0 when the file was preprocessed; lex_open_failed (-2) when it could not be opened; the
  // nonzero result of the parse (-1 syntax error, -2 stopped by a directive, a lexer code);
  // -1 when the parse finished but counted errors. Every failure has been reported.
  [[nodiscard]] int32_t run(const char* file_name);

  // What the reduction actions work with.
  pp_symbol_table_t& symbols() { return symbols_; }
  pp_text_t& text() { return text_; }
  const pp_lexer_t& lexer() const { return lexer_; }
  bool active() const { return active_; }
  void set_active(bool active) {
    active_ = active;
    lexer_.set_active(active);
  }
  void count_error() { ++error_count_; }
  int32_t error_count() const { return error_count_; }
  bool conditions_empty() const { return conditions_.empty(); }
  pp_cond_entry_t top_condition() const { return conditions_.at(conditions_.count() - 1); }
  void push_condition(pp_cond_entry_t entry) { conditions_.append(entry); }
  pp_cond_entry_t pop_condition() { return conditions_.take_at(conditions_.count() - 1); }

 protected:
  int32_t next_token(void*& value) override;
  void report_error() override;
  const parse_row_t& row(int32_t index) const override;
  const int32_t* pattern(int32_t index) const override;
  int32_t start_symbol() const override;
  void delete_value(int32_t symbol, void* value) override;

 private:
  pp_symbol_table_t& symbols_;
  pp_text_t& text_;
  pp_lexer_t lexer_;
  growable_array_t<pp_cond_entry_t> conditions_;
  int32_t error_count_ = 0;
  bool active_ = true;
};

}  // namespace zelkc
