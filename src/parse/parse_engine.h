// parse_engine_t: the table-driven bottom-up parser shared by the preprocessor's directive
// grammar (pp_parser_t) and the script grammar (script_parser_t). It keeps no state stack:
// each row names the symbols that must lie on top of the symbol stack, and a "state" is only
// the row at which the next search begins. The engine knows no grammar.
#pragma once

#include <cstdint>

namespace zelkc {

class parse_engine_t;

// A reduction action: receives the parser and the stack index of the first matched entry,
// returns the value of the new entry. It takes over the values it consumes (with
// take_value), and may stop the parse by storing a nonzero status.
using parse_action_t = void* (*)(parse_engine_t& parser, uint32_t first);

struct parse_row_t {
  parse_action_t action;  // null, or the action of a reducing row
  int32_t next;           // row at which the following search begins
  int32_t length;         // stack entries covered by the pattern (1..6)
  int32_t pattern_start;  // index of the first (deepest) symbol in the pattern table
  int32_t left;           // non-terminal written by a reduction
  int32_t kind;           // 0 no reduction, 1 replace n entries, 2 replace n - 1, keep the top
  int32_t read;           // 1: return to the token loop after this row
  int32_t error;          // 1: a syntax error is reported when this row is reached
};

// Symbol numbers shared by both grammars.
constexpr int32_t sym_eof = 0;
constexpr int32_t sym_any = 1;

// Codes of parse().
constexpr int32_t parse_ok = 0;
constexpr int32_t parse_syntax_error = -1;
constexpr int32_t parse_stopped = -2;  // what both grammars' actions store to stop a parse

// Codes both grammars' lexers share: the end of the input, and an unexpected character.
constexpr int32_t lex_end = -1;
constexpr int32_t lex_bad_char = -3;

constexpr uint32_t parse_stack_size = 512;

class parse_engine_t {
 public:
  parse_engine_t() = default;
  virtual ~parse_engine_t() = default;
  parse_engine_t(const parse_engine_t&) = delete;
  parse_engine_t& operator=(const parse_engine_t&) = delete;

  // 0 when the input was accepted; -1 after a syntax error (reported); the status an action
  // stored (the action reported it); or the negative code of next_token (the lexer reported
  // it). On any nonzero result the values still on the stack have been handed to
  // delete_value, so nothing leaks; on 0 the value of the final entry (value(0)) stays with
  // the derived parser.
  [[nodiscard]] int32_t parse();

  void set_position(const char* file, uint32_t line) {
    pending_file_ = file;
    pending_line_ = line;
  }

  int32_t status() const { return status_; }
  void set_status(int32_t status) { status_ = status; }
  uint32_t depth() const { return depth_; }
  int32_t symbol(uint32_t index) const { return symbols_[index]; }
  void* value(uint32_t index) const { return values_[index]; }
  // Hands the entry's value to the caller and leaves null in its place, so that a parse
  // stopped afterwards does not delete it a second time.
  void* take_value(uint32_t index) {
    void* v = values_[index];
    values_[index] = nullptr;
    return v;
  }
  const char* file(uint32_t index) const { return files_[index]; }
  uint32_t line(uint32_t index) const { return lines_[index]; }

  // The symbol a syntax error report names: the top entry, or the token that did not fit on
  // a full stack. -1 when there is none (empty stack).
  int32_t error_symbol() const { return error_symbol_; }

 protected:
  // Next token code (0 at end of input, negative lexer error) and its value; sets the
  // pending position with set_position before returning a token.
  virtual int32_t next_token(void*& value) = 0;
  // Prints the syntax error message; error_symbol() tells which symbol to name.
  virtual void report_error() = 0;
  virtual const parse_row_t& row(int32_t index) const = 0;
  virtual const int32_t* pattern(int32_t index) const = 0;
  virtual int32_t start_symbol() const = 0;
  // Frees the value of an entry of the given symbol left over by a failed parse.
  virtual void delete_value(int32_t symbol, void* value) = 0;

 private:
  int32_t step(int32_t state);
  void syntax_error(int32_t symbol);
  void release_stack();

  int32_t status_ = 0;
  uint32_t depth_ = 0;
  int32_t symbols_[parse_stack_size] = {};
  void* values_[parse_stack_size] = {};
  const char* files_[parse_stack_size] = {};
  uint32_t lines_[parse_stack_size] = {};
  const char* pending_file_ = nullptr;
  uint32_t pending_line_ = 0;
  int32_t error_symbol_ = -1;
};

}  // namespace zelkc
