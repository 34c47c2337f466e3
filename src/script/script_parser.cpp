// script_parser_t: tokens from the lexer, the syntax error report, the table, freeing what a
// failed parse left on the stack, and the checks the reductions run.
#include "script/script_parser.h"

#include "core/diag.h"
#include "script/script_grammar.h"
#include "script/script_values.h"

namespace zelkc {

// Connects the script lexer and the grammar table to parse_engine_t and holds the checks that the
// reductions call. parse rewinds the lexer and hands control to the engine, which pulls tokens
// through next_token, looks up rows and patterns here, and gives leftover stack values to
// delete_value. The checks return true silently, or print one message and return false, leaving it
// to the caller to free its values and stop. Some print the lexer's current position, others a
// position handed in for something read earlier.
script_parser_t::script_parser_t(const pp_text_t& text, const builtin_registry_t& registry,
                                 scope_t& scope)
    : registry_(registry), current_(&scope), lexer_(text) {}

script_parser_t::~script_parser_t() = default;

int32_t script_parser_t::parse() {
  lexer_.reset();
  // The qualified name is needed: this method hides the engine's parse, and a plain call would
  // recurse into itself.
  return parse_engine_t::parse();
}

int32_t script_parser_t::next_token(void*& value) {
  int32_t token = 0;
  string_t* text = nullptr;
  int32_t code = lexer_.next_token(token, text);
  // lex_end is itself a negative code, so it must be turned into sym_eof before the test for
  // errors below. The engine's position then stays at the last real token.
  if (code == lex_end) {
    value = nullptr;
    return sym_eof;
  }
  // The lexer has already printed its message, so the code is passed on without another one.
  if (code < 0) return code;
  set_position(lexer_.file(), lexer_.line());
  // Ownership of the string moves to the engine with the token; the value is null unless the token
  // is ID_ or STR_.
  value = text;
  return token;
}

// The prefix shows where the lexer stands, which is after the refused token, so an error at the
// end of the text can name the line after the last statement. A negative error symbol means there
// is no name to print.
void script_parser_t::report_error() {
  lexer_.print_position();
  if (error_symbol() < 0) {
    diag("Parse error\n");
  } else {
    diag("Parse error before: %s\n", script_symbol_name(error_symbol()));
  }
}

const parse_row_t& script_parser_t::row(int32_t index) const { return script_row(index); }

const int32_t* script_parser_t::pattern(int32_t index) const { return script_pattern(index); }

int32_t script_parser_t::start_symbol() const { return static_cast<int32_t>(script_sym::prog); }

// The engine stores values as void*, and each must be cast back to its real type or its destructor
// would not run. Freeing an open_block_t also frees its scope, while the previous scope is only
// pointed to and is left alone.
void script_parser_t::delete_value(int32_t symbol, void* value) {
  switch (value_kind(symbol)) {
    case value_kind_t::text:
      delete static_cast<string_t*>(value);
      break;
    case value_kind_t::expression:
      delete static_cast<expr_node_t*>(value);
      break;
    case value_kind_t::statement:
      delete static_cast<stmt_t*>(value);
      break;
    case value_kind_t::block:
      delete static_cast<open_block_t*>(value);
      break;
    case value_kind_t::none:
      break;
  }
}

// The name must be exactly "string". The position is passed in because a declaration is reduced at
// its semicolon, which may be on a later line than the type name.
bool script_parser_t::check_type_name(const string_t& type_name, const char* file, uint32_t line) {
  if (type_name == "string") return true;
  diag("%s, %u: unknown type name: %s\n", file, line, type_name.c_str());
  return false;
}

// A null previous means the name is free. Otherwise the message gives both places, the lexer's
// position now and the earlier declaration.
bool script_parser_t::check_not_declared(const var_entry_t* previous, const string_t& name) {
  if (previous == nullptr) return true;
  diag_at(lexer_.file(), lexer_.line(), "variable already defined in current scope: %s, previous declaration in: %s, %u\n",
       name.c_str(), previous->file, previous->line);
  return false;
}

bool script_parser_t::check_break() {
  // A depth is kept instead of a flag so that leaving an inner loop, from 2 to 1, still allows a
  // break in the outer one.
  if (loop_depth_ > 0) return true;
  diag_at(lexer_.file(), lexer_.line(), "illegal break operator\n");
  return false;
}

bool script_parser_t::check_iterable(const expr_node_t& collection) {
  if (collection.is_array()) return true;
  diag_at(lexer_.file(), lexer_.line(), "try to iterate scalar expression\n");
  return false;
}

// Scalar goes to scalar and array to array. Past the test the kinds differ, so the target's kind
// alone picks the wording.
bool script_parser_t::check_assign(const expr_node_t& target, const expr_node_t& source,
                                   const char* file, uint32_t line) {
  if ((target.is_scalar() && source.is_scalar()) || (target.is_array() && source.is_array()))
    return true;
  diag_at(file, line, "type missmatch: %s\n",
          target.is_scalar() ? "try assign array to scalar" : "try assign scalar to vector");
  return false;
}

// Looser than assignment: an array target takes a scalar or an array, as in a += "r" and a +=
// ["z"]. Only an array appended to a scalar is refused, so there is one message.
bool script_parser_t::check_append(const expr_node_t& target, const expr_node_t& source,
                                   const char* file, uint32_t line) {
  if ((target.is_scalar() && source.is_scalar()) || target.is_array()) return true;
  diag_at(file, line, "type missmatch%s\n", ": try append array to scalar");
  return false;
}

// The grammar accepts any operand before = or +=, so "a" = "b" parses and is refused only here.
bool script_parser_t::check_store_target(expr_node_t& target, const char* file, uint32_t line) {
  // Only a reference node has a variable to store into; anything else would be built and
  // then silently store nothing when it runs.
  if (target.get_variable() != nullptr) return true;
  diag_at(file, line, "assignment target is not a variable\n");
  return false;
}

bool script_parser_t::check_compare(const expr_node_t& left, const expr_node_t& right,
                                    const char* file, uint32_t line) {
  if ((left.is_scalar() && right.is_scalar()) || (left.is_array() && right.is_array())) return true;
  diag_at(file, line, "type missmatch: %s\n",
          left.is_scalar() ? "try compare scalar and array" : "try compare array and scalar");
  return false;
}

// Mixed kinds are refused in both orders, so "a" + ["b"] fails although += can append a scalar to
// an array.
bool script_parser_t::check_add(const expr_node_t& left, const expr_node_t& right, const char* file,
                                uint32_t line) {
  if ((left.is_scalar() && right.is_scalar()) || (left.is_array() && right.is_array())) return true;
  diag_at(file, line, "type missmatch: %s\n",
          left.is_scalar() ? "try add scalar and array" : "try add array and scalar");
  return false;
}

// Runs on the name alone, before the arguments are read, so it only asks whether some function has
// this name. The overload is chosen once the call is complete.
bool script_parser_t::check_function_name(const string_t& name) {
  if (registry_.find_first(name.c_str()) != builtin_registry_t::not_found) return true;
  diag_at(lexer_.file(), lexer_.line(), "there is no any function with name: %s\n", name.c_str());
  return false;
}

bool script_parser_t::check_depth(const expr_node_t& node) {
  // Evaluating and destroying a tree recurse through it, so a chain such as a + a + ...
  // may not grow without bound; the parse stack bounds every other kind of nesting.
  if (node.depth() <= max_expr_depth) return true;
  diag_at(lexer_.file(), lexer_.line(), "expression nested too deeply: more than %u levels\n", max_expr_depth);
  return false;
}

void script_parser_t::report_unknown_variable(const string_t& name) {
  diag_at(lexer_.file(), lexer_.line(), "unknown variable name: %s\n", name.c_str());
}

}  // namespace zelkc
