// The preprocessor grammar's reduction actions: string expressions, conditions, the
// directives' effects on pp_parser_t and pp_symbol_table_t, and nested includes.
#include <memory>

#include "core/diag.h"
#include "core/string.h"
#include "preprocessor/pp_cond.h"
#include "preprocessor/pp_grammar.h"
#include "preprocessor/pp_parser.h"

namespace zelkc {

namespace {

// Actions that stop the parse leave every value on the stack, so the engine frees them.

pp_parser_t& pp(parse_engine_t& p) { return static_cast<pp_parser_t&>(p); }

// Moves the value out of the parse stack into the caller's hands, so it is freed on whichever way
// the action returns. The cast is unchecked: index must name a symbol whose value is a string_t.
std::unique_ptr<string_t> take_string(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<string_t>(static_cast<string_t*>(p.take_value(index)));
}

// The same transfer for a condition; index must name a symbol whose value is a pp_cond_t.
std::unique_ptr<pp_cond_t> take_cond(parse_engine_t& p, uint32_t index) {
  return std::unique_ptr<pp_cond_t>(static_cast<pp_cond_t*>(p.take_value(index)));
}

// Only borrows the string, which stays on the stack. The reference, and any text() taken from it,
// must not be used after the value is taken and freed.
const string_t& string_at(parse_engine_t& p, uint32_t index) {
  return *static_cast<const string_t*>(p.value(index));
}

// Returns null so that an action can end with "return stop(p)"; the status, not the null, tells
// the engine to stop, since many successful actions return null too.
void* stop(parse_engine_t& p) {
  p.set_status(parse_stopped);
  return nullptr;
}

// The value of the symbol named by the ID_ at index, or null after reporting it undefined.
const char* symbol_value(parse_engine_t& p, uint32_t index) {
  const char* name = string_at(p, index).text();
  const char* value = pp(p).symbols().lookup(name);
  if (value == nullptr)
    diag_at(p.file(index), p.line(index), "PREPROCESSOR: %s: undefined\n", name);
  return value;
}

// first is the index of the DEFINE_ token and the name follows it. A null value stands for a
// definition without one.
void define_symbol(parse_engine_t& p, uint32_t first, const char* value) {
  pp_parser_t& parser = pp(p);
  const char* name = string_at(p, first + 1).text();
  // The line is the DEFINE_ token's own: after a last line without a line feed, the
  // lexer's current line would not name the directive's line.
  const pp_symbol_t* existing =
      parser.symbols().define(name, value, parser.text().current_file(), p.line(first));
  if (existing != nullptr) {
    // A repeated definition is reported and counted, but the parse goes on, so later directives
    // are still handled.
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: %s: is already defined at %s, %u\n", name,
            existing->source_label.text(), existing->line);
    parser.count_error();
  }
}

// Runs a second parser over the file with the same symbol table and text, so definitions made in
// the included file hold after it. include_index only supplies the place for messages.
void* nested_include(parse_engine_t& p, uint32_t include_index, const char* file_name) {
  pp_parser_t& parser = pp(p);
  pp_symbol_table_t& symbols = parser.symbols();
  // The depth is checked before it is raised: with a limit of 3, an include at depth 2 goes ahead
  // and one at depth 3 is refused.
  if (symbols.include_depth() + 1 > max_include_depth) {
    diag_at(p.file(include_index), p.line(include_index),
            "PREPROCESSOR: %s: cannot be included because maximum deep of '#include' had been "
            "reached\n",
            file_name);
    return stop(p);
  }
  int32_t depth = symbols.include_depth();
  symbols.set_include_depth(depth + 1);
  // On the heap: a parser holds its stacks and its reader's buffer, and a chain of includes
  // nests one parse inside another.
  auto nested = std::make_unique<pp_parser_t>(symbols, parser.text());
  int32_t r = nested->run(file_name);
  nested.reset();
  // Restored before the result is looked at, so a failed include leaves the depth right as well.
  symbols.set_include_depth(depth);
  // A failure stops this parse too, and so passes up the chain of includes, with each level
  // reporting its own #include line.
  if (r != 0) {
    diag_at(p.file(include_index), p.line(include_index),
            "PREPROCESSOR: %s: error during include file\n", file_name);
    return stop(p);
  }
  return nullptr;
}

}  // namespace

void* pp_same(parse_engine_t& p, uint32_t first) { return p.take_value(first); }

// Replaces a symbol's name by its value. An undefined name stops the parse before anything is
// taken from the stack.
void* pp_symbol_value(parse_engine_t& p, uint32_t first) {
  // In a skipped branch nothing is looked up: the name itself stands in.
  if (!pp(p).active()) return p.take_value(first);
  const char* value = symbol_value(p, first);
  if (value == nullptr) return stop(p);
  auto result = std::make_unique<string_t>(value);
  // Taken only to be freed: the temporary owner dies at the end of the statement.
  take_string(p, first);
  return result.release();
}

// The left string is extended in place and becomes the result; the right one is freed once its
// text has been appended.
void* pp_append_string(parse_engine_t& p, uint32_t first) {
  auto expression = take_string(p, first);
  expression->append(*take_string(p, first + 1));
  return expression.release();
}

// The lookup comes before either value is taken, because a stop must leave both on the stack. In a
// skipped branch the name is dropped without a lookup and the left string is passed on unchanged.
void* pp_append_symbol_value(parse_engine_t& p, uint32_t first) {
  if (pp(p).active()) {
    const char* value = symbol_value(p, first + 1);
    if (value == nullptr) return stop(p);
    auto expression = take_string(p, first);
    expression->append(value);
    take_string(p, first + 1);
    return expression.release();
  }
  take_string(p, first + 1);
  return p.take_value(first);
}

// The name is the third symbol of the rule. It may be freed only after the lookup, which reads its
// text.
void* pp_defined(parse_engine_t& p, uint32_t first) {
  // Looked up in a skipped branch too; the result is then never used.
  bool defined = pp(p).symbols().lookup(string_at(p, first + 2).text()) != nullptr;
  take_string(p, first + 2);
  return pp_cond_t::constant(defined).release();
}

void* pp_not(parse_engine_t& p, uint32_t first) {
  return pp_cond_t::negation(take_cond(p, first + 1)).release();
}

// Differs from pp_not only in where the operand stands: third in the rule instead of second.
void* pp_not_inner(parse_engine_t& p, uint32_t first) {
  return pp_cond_t::negation(take_cond(p, first + 2)).release();
}

void* pp_inner(parse_engine_t& p, uint32_t first) { return p.take_value(first + 1); }

// Only joins the two operands into a new condition. The result is worked out later, when pp_if or
// pp_elif calls evaluate().
void* pp_or(parse_engine_t& p, uint32_t first) {
  auto left = take_cond(p, first);
  auto right = take_cond(p, first + 2);
  return pp_cond_t::either(std::move(left), std::move(right)).release();
}

void* pp_and(parse_engine_t& p, uint32_t first) {
  auto left = take_cond(p, first);
  auto right = take_cond(p, first + 2);
  return pp_cond_t::both(std::move(left), std::move(right)).release();
}

void* pp_define_empty(parse_engine_t& p, uint32_t first) {
  if (pp(p).active()) define_symbol(p, first, nullptr);
  take_string(p, first + 1);
  return nullptr;
}

// The name and value are passed as pointers into strings still on the stack, so both are taken
// only after the definition. In a skipped branch they are just freed.
void* pp_define(parse_engine_t& p, uint32_t first) {
  if (pp(p).active()) define_symbol(p, first, string_at(p, first + 2).text());
  take_string(p, first + 1);
  take_string(p, first + 2);
  return nullptr;
}

void* pp_undefine(parse_engine_t& p, uint32_t first) {
  auto name = take_string(p, first + 1);
  if (pp(p).active()) pp(p).symbols().remove(name->text());
  return nullptr;
}

// Pushes what the later directives need: else_value, whether a following branch may still be
// taken, and outer_active, the state #endif restores. In active text a false condition pushes
// {true, true} and a true one {false, true}; inside a skipped branch it is {false, false}, which
// keeps all branches off.
void* pp_if(parse_engine_t& p, uint32_t first) {
  pp_parser_t& parser = pp(p);
  auto condition = take_cond(p, first + 1);
  bool outer_active = parser.active();
  bool else_value = false;
  // Inside a skipped branch the condition is not evaluated and no branch is taken.
  if (outer_active) {
    parser.set_active(condition->evaluate());
    else_value = !parser.active();
  }
  parser.push_condition({else_value, outer_active});
  return nullptr;
}

// Replaces the top entry, keeping its outer_active. After a false #if the entry is {true, true}; a
// true #elif then switches the text on and pushes {false, true}, so the branches after it stay
// off.
void* pp_elif(parse_engine_t& p, uint32_t first) {
  pp_parser_t& parser = pp(p);
  auto condition = take_cond(p, first + 1);
  if (parser.conditions_empty()) {
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: unexpected #elif directive\n");
    parser.count_error();
    return nullptr;
  }
  pp_cond_entry_t entry = parser.pop_condition();
  // With else_value false, an earlier branch was taken or the whole block is skipped: this
  // switches the text off and the condition is not evaluated.
  parser.set_active(entry.else_value);
  bool else_value = false;
  if (entry.else_value) {
    parser.set_active(condition->evaluate());
    else_value = !parser.active();
  }
  parser.push_condition({else_value, entry.outer_active});
  return nullptr;
}

void* pp_else(parse_engine_t& p, uint32_t first) {
  pp_parser_t& parser = pp(p);
  if (parser.conditions_empty()) {
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: unexpected #else directive\n");
    parser.count_error();
    return nullptr;
  }
  // The entry is read but not popped, because #endif still needs its outer_active.
  parser.set_active(parser.top_condition().else_value);
  return nullptr;
}

void* pp_endif(parse_engine_t& p, uint32_t) {
  pp_parser_t& parser = pp(p);
  if (parser.conditions_empty()) {
    diag("PREPROCESSOR: unexpected #endif directive\n");
    parser.count_error();
    return nullptr;
  }
  // Goes back to the state before the matching #if, not simply to active: a block nested in a
  // skipped branch ends with the text still off.
  parser.set_active(parser.pop_condition().outer_active);
  return nullptr;
}

// In active text the message stays on the stack for the engine to free, as the parse stops; in a
// skipped branch the action frees it itself.
void* pp_error(parse_engine_t& p, uint32_t first) {
  if (pp(p).active()) {
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: %s\n", string_at(p, first + 1).text());
    return stop(p);
  }
  take_string(p, first + 1);
  return nullptr;
}

void* pp_warning(parse_engine_t& p, uint32_t first) {
  if (pp(p).active()) {
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: %s\n", string_at(p, first + 1).text());
  }
  take_string(p, first + 1);
  return nullptr;
}

void* pp_end_check(parse_engine_t& p, uint32_t) {
  pp_parser_t& parser = pp(p);
  // Gives one error however many conditions are still open, placed where the lexer stands.
  if (!parser.conditions_empty()) {
    diag_at(parser.lexer().file_name(), parser.lexer().current_line(),
            "PREPROCESSOR: #endif directive missed\n");
    parser.count_error();
  }
  return nullptr;
}

void* pp_include_from_paths(parse_engine_t& p, uint32_t first) {
  if (!pp(p).active()) {
    take_string(p, first + 1);
    return nullptr;
  }
  const char* name = string_at(p, first + 1).text();
  string_t full_name;
  if (!pp(p).symbols().find_in_include_paths(name, full_name)) {
    diag_at(p.file(first), p.line(first), "PREPROCESSOR: %s: not found in standard include paths\n",
            name);
    return stop(p);
  }
  // From here on only full_name is used, so the written name can be freed before the nested parse.
  // In the failure above it had to stay on the stack, and the message still needs it.
  take_string(p, first + 1);
  return nested_include(p, first, full_name.text());
}

void* pp_include_file(parse_engine_t& p, uint32_t first) {
  if (!pp(p).active()) {
    take_string(p, first + 1);
    return nullptr;
  }
  // The owner lives until nested_include returns, which uses the text for the nested run and again
  // for its error message.
  auto file_name = take_string(p, first + 1);
  return nested_include(p, first, file_name->text());
}

}  // namespace zelkc
