// pp_parser_t: the grammar's engine operations and the run of one file.
#include "preprocessor/pp_parser.h"

#include "core/diag.h"
#include "core/string.h"
#include "preprocessor/pp_cond.h"
#include "preprocessor/pp_grammar.h"

namespace zelkc {

// Connects the lexer to the inherited parse engine for one source file. run() opens the file and
// calls parse(), and the overrides supply tokens, grammar rows, error messages and the release of
// values. Symbol table and text are held by reference and must outlive the parser, while the
// lexer, the condition stack and the error count belong to this file alone.
pp_parser_t::pp_parser_t(pp_symbol_table_t& symbols, pp_text_t& text)
    : symbols_(symbols), text_(text), lexer_(text), conditions_(32) {}

int32_t pp_parser_t::run(const char* file_name) {
  int32_t r = lexer_.open(file_name);
  if (r != 0) return r;
  r = parse();
  if (r != 0) return r;
  return error_count_ > 0 ? parse_syntax_error : 0;
}

int32_t pp_parser_t::next_token(void*& value) {
  int32_t token = 0;
  int32_t r = lexer_.next_token(token, value);
  if (r == lex_end) {
    // The end of the file becomes an ordinary eof_ token; other nonzero codes go back unchanged.
    token = static_cast<int32_t>(pp_sym::eof_);
    value = nullptr;
  } else if (r != 0) {
    return r;
  }
  set_position(lexer_.file_name(), lexer_.current_line());
  return token;
}

void pp_parser_t::report_error() {
  if (error_symbol() >= 0) {
    diag_at(lexer_.file_name(), lexer_.current_line(), "Parse error before: %s\n",
            pp_symbol_name(error_symbol()));
  } else {
    diag_at(lexer_.file_name(), lexer_.current_line(), "Parse error\n");
  }
}

const parse_row_t& pp_parser_t::row(int32_t index) const { return pp_row(index); }
const int32_t* pp_parser_t::pattern(int32_t index) const { return pp_pattern(index); }
int32_t pp_parser_t::start_symbol() const { return static_cast<int32_t>(pp_sym::prog); }

// Values travel as void pointers, so the symbol decides the type to delete; a symbol that starts
// to carry a value needs a case here.
void pp_parser_t::delete_value(int32_t symbol, void* value) {
  switch (static_cast<pp_sym>(symbol)) {
    case pp_sym::ID_:
    case pp_sym::STR_:
    case pp_sym::STD_PATH_:
    case pp_sym::expression:
      delete static_cast<string_t*>(value);
      break;
    case pp_sym::is_defined:
    case pp_sym::cond_item:
    case pp_sym::cond_expression:
      delete static_cast<pp_cond_t*>(value);
      break;
    default:
      break;  // the other symbols carry no value
  }
}

}  // namespace zelkc
