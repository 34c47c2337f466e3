// The script grammar's reduction actions: each builds its node or statement from the entries
// it matched, declares variables, runs its check and resolves calls, in text order.
#include <memory>

#include "engine/expr_nodes.h"
#include "engine/scope.h"
#include "engine/statements.h"
#include "engine/variables.h"
#include "script/script_grammar.h"
#include "script/script_parser.h"
#include "script/script_values.h"

namespace zelkc {

namespace {

// Builds the program tree while the text is still being parsed, one small function for each kind
// of matched grammar row. An action gets the index of its first matched entry, peeks at operands
// that need checking, takes what it needs from the parser's value stack and returns the row's own
// value, which may be null. On a failed check it stops the parse. The parser's current scope and
// loop state are shared by all of this: a block or loop start changes them and the action that
// completes the construct changes them back, so names and breaks are judged by where they stand in
// the text.
script_parser_t& parser(parse_engine_t& p) { return static_cast<script_parser_t&>(p); }

// A checked node goes onto the stack; a failed check stops the parse, and whatever the
// action has not taken yet stays on the stack, where the engine frees it.
void* built(script_parser_t& p, std::unique_ptr<expr_node_t> node) {
  // The unique_ptr still owns the node here, so a refused node is freed on return.
  if (!p.check_depth(*node)) {
    p.stop();
    return nullptr;
  }
  return give(std::move(node));
}

// The grammar row has already chosen scalar or array, so the type name is only checked, not used
// to pick Variable. The result is null on success too, because a declaration lives in the scope's
// table and leaves no value for its row.
template <typename Variable>
void* declare(parse_engine_t& engine, uint32_t type_at, uint32_t name_at) {
  script_parser_t& p = parser(engine);
  // The type name is tested before the duplicate check, so `string x;` followed by `foo x;`
  // reports only foo. The position is that of the type's own entry, not the place the lexer has
  // reached.
  if (!p.check_type_name(*static_cast<string_t*>(p.value(type_at)), p.file(type_at),
                         p.line(type_at))) {
    p.stop();
    return nullptr;
  }
  // The returned text is dropped at once; the type name is not needed any more.
  take_text(p, type_at);
  std::unique_ptr<string_t> name = take_text(p, name_at);
  // The table gets its own copy of the name, since the check below still needs it for the message.
  // The recorded place is where the lexer stands now, which can be a line after the name.
  const var_entry_t* previous = p.current_scope().table().declare(
      string_t(*name), std::make_unique<Variable>(), p.lexer_file(), p.lexer_line());
  // Only the current scope counts as a clash: `string x; { string x; }` passes, because the block
  // declares into its own table.
  if (!p.check_not_declared(previous, *name)) p.stop();
  return nullptr;
}

// The cast is unchecked, so index must name an entry that holds a call_node_t, as act_func_name
// makes it. The stack keeps the ownership.
call_node_t& call_at(parse_engine_t& p, uint32_t index) {
  return *static_cast<call_node_t*>(peek_expr(p, index));
}

// Like call_at, valid only for an entry that holds an array_literal_node_t.
array_literal_node_t& literal_at(parse_engine_t& p, uint32_t index) {
  return *static_cast<array_literal_node_t*>(peek_expr(p, index));
}

// Extends the call in place: it stays on the stack while the argument moves into it, then the same
// node becomes the value of the longer row.
void* add_argument(parse_engine_t& engine, uint32_t call, uint32_t argument) {
  script_parser_t& p = parser(engine);
  call_at(p, call).add_argument(take_expr(p, argument));
  // Checked again for each argument, since a new one can make the call deeper.
  if (!p.check_depth(call_at(p, call))) {
    p.stop();
    return nullptr;
  }
  return p.take_value(call);
}

void* add_element(parse_engine_t& engine, uint32_t literal, uint32_t element) {
  script_parser_t& p = parser(engine);
  literal_at(p, literal).add_element(take_expr(p, element));
  if (!p.check_depth(literal_at(p, literal))) {
    p.stop();
    return nullptr;
  }
  // One node is passed along from row to row, so a literal of many elements stays a single node
  // instead of a nested chain.
  return p.take_value(literal);
}

}  // namespace

void* act_pass(parse_engine_t& p, uint32_t first) { return p.take_value(first); }

void* act_second(parse_engine_t& p, uint32_t first) { return p.take_value(first + 1); }

// Entries 0 and 1 are the keyword and the opening bracket.
void* act_condition(parse_engine_t& p, uint32_t first) { return p.take_value(first + 2); }

// Runs once the condition is complete and before the body is parsed, so that a break in the body
// is accepted. act_while undoes it.
void* act_while_start(parse_engine_t& p, uint32_t first) {
  parser(p).enter_loop();
  return p.take_value(first + 2);
}

void* act_scalar_decl(parse_engine_t& p, uint32_t first) {
  return declare<scalar_var_t>(p, first, first + 1);
}

// The entries are type, `[`, `]` and name, which puts the name at first + 3.
void* act_array_decl(parse_engine_t& p, uint32_t first) {
  return declare<array_var_t>(p, first, first + 3);
}

// The statement moves into the scope right away, so the list entry itself has no value.
void* act_append_statement(parse_engine_t& p, uint32_t first) {
  parser(p).current_scope().add_statement(take_stmt(p, first));
  return nullptr;
}

void* act_append_next_statement(parse_engine_t& p, uint32_t first) {
  parser(p).current_scope().add_statement(take_stmt(p, first + 1));
  return nullptr;
}

void* act_empty_stmt(parse_engine_t&, uint32_t) {
  // The pointer becomes a stmt_t before it becomes a void*, because a void* has to be read back as
  // the type it was made from.
  return give(std::unique_ptr<stmt_t>(std::make_unique<empty_stmt_t>()));
}

void* act_halt(parse_engine_t&, uint32_t) {
  return give(std::unique_ptr<stmt_t>(std::make_unique<halt_stmt_t>()));
}

void* act_break(parse_engine_t& p, uint32_t) {
  if (!parser(p).check_break()) {
    parser(p).stop();
    return nullptr;
  }
  return give(std::unique_ptr<stmt_t>(std::make_unique<break_stmt_t>()));
}

void* act_expr_stmt(parse_engine_t& p, uint32_t first) {
  return give(std::unique_ptr<stmt_t>(std::make_unique<expr_stmt_t>(take_expr(p, first))));
}

// The new scope's table has the current one as its parent, so outer names stay visible inside the
// block. The entry owns the scope until act_close_block moves it into the block statement.
void* act_open_block(parse_engine_t& engine, uint32_t) {
  script_parser_t& p = parser(engine);
  auto block = std::make_unique<open_block_t>();
  // Must be saved before the switch below, or the block would name itself as the scope to return
  // to.
  block->previous = &p.current_scope();
  block->scope = std::make_unique<scope_t>(&p.current_scope().table());
  p.set_current_scope(*block->scope);
  return give(std::move(block));
}

void* act_close_block(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  std::unique_ptr<open_block_t> block = take_block(p, first);
  // From here on the block's names are gone: `{ string y; } show(y);` reports y as unknown.
  p.set_current_scope(*block->previous);
  return give(std::unique_ptr<stmt_t>(std::make_unique<block_stmt_t>(std::move(block->scope))));
}

// The first entry is already the bare condition, passed on by act_condition.
void* act_if(parse_engine_t& p, uint32_t first) {
  auto condition = take_expr(p, first);
  auto then_statement = take_stmt(p, first + 1);
  return give(std::unique_ptr<stmt_t>(
      std::make_unique<if_stmt_t>(std::move(condition), std::move(then_statement), nullptr)));
}

void* act_if_else(parse_engine_t& p, uint32_t first) {
  auto condition = take_expr(p, first);
  auto then_statement = take_stmt(p, first + 1);
  // Entry first + 2 is the else keyword.
  auto else_statement = take_stmt(p, first + 3);
  return give(std::unique_ptr<stmt_t>(std::make_unique<if_stmt_t>(
      std::move(condition), std::move(then_statement), std::move(else_statement))));
}

void* act_while(parse_engine_t& p, uint32_t first) {
  auto condition = take_expr(p, first);
  auto body = take_stmt(p, first + 1);
  // Pairs with act_while_start; without it a break after the loop would be accepted.
  parser(p).leave_loop();
  return give(std::unique_ptr<stmt_t>(
      std::make_unique<while_stmt_t>(std::move(condition), std::move(body))));
}

void* act_foreach_header(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  // Checked while the expression is still on the stack, so a refusal has nothing to undo.
  if (!p.check_iterable(*peek_expr(p, first + 4))) {
    p.stop();
    return nullptr;
  }
  std::unique_ptr<string_t> name = take_text(p, first + 2);
  // The expression was parsed in the enclosing scope, so in `foreach (l in l)` the second l is the
  // outer variable. The loop must also be built before the scope switch, since it receives the
  // current scope as its enclosing one.
  auto loop = std::make_unique<foreach_stmt_t>(
      p.current_scope(), std::move(*name), take_expr(p, first + 4), p.lexer_file(), p.lexer_line());
  // The body is parsed inside the loop's own scope, which the entry owns until the loop is
  // complete.
  p.set_current_scope(loop->loop_scope());
  p.enter_loop();
  return give(std::unique_ptr<stmt_t>(std::move(loop)));
}

void* act_foreach(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  std::unique_ptr<stmt_t> statement = take_stmt(p, first);
  // The entry comes from act_foreach_header, which makes the cast valid.
  auto& loop = static_cast<foreach_stmt_t&>(*statement);
  loop.loop_scope().add_statement(take_stmt(p, first + 1));
  p.set_current_scope(loop.enclosing());
  p.leave_loop();
  return give(std::move(statement));
}

void* act_assign(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  expr_node_t& target = *peek_expr(p, first);
  const char* file = p.file(first + 1);
  uint32_t line = p.line(first + 1);
  if (!p.check_assign(target, *peek_expr(p, first + 2), file, line) ||
      !p.check_store_target(target, file, line)) {
    p.stop();
    return nullptr;
  }
  // Each take_expr names its own entry, so the unspecified order of the two arguments does not
  // matter.
  return built(p, std::make_unique<assign_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

void* act_append(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  expr_node_t& target = *peek_expr(p, first);
  const char* file = p.file(first + 1);
  uint32_t line = p.line(first + 1);
  // With an array a and a scalar s, `a += s` and `a += a` pass, while `s += a` is refused.
  if (!p.check_append(target, *peek_expr(p, first + 2), file, line) ||
      !p.check_store_target(target, file, line)) {
    p.stop();
    return nullptr;
  }
  return built(p, std::make_unique<append_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

// The kinds of the operands are not compared here; only the depth can refuse the node.
void* act_or(parse_engine_t& p, uint32_t first) {
  return built(parser(p),
               std::make_unique<or_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

void* act_and(parse_engine_t& p, uint32_t first) {
  return built(parser(p),
               std::make_unique<and_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

void* act_equal(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  if (!p.check_compare(*peek_expr(p, first), *peek_expr(p, first + 2), p.file(first + 1),
                       p.line(first + 1))) {
    p.stop();
    return nullptr;
  }
  return built(p, std::make_unique<equal_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

void* act_not_equal(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  if (!p.check_compare(*peek_expr(p, first), *peek_expr(p, first + 2), p.file(first + 1),
                       p.line(first + 1))) {
    p.stop();
    return nullptr;
  }
  return built(p, std::make_unique<not_equal_node_t>(take_expr(p, first), take_expr(p, first + 2)));
}

void* act_add(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  const expr_node_t& left = *peek_expr(p, first);
  const expr_node_t& right = *peek_expr(p, first + 2);
  if (!p.check_add(left, right, p.file(first + 1), p.line(first + 1))) {
    p.stop();
    return nullptr;
  }
  // Two scalars first, so that `empty + empty` and `"a" + empty` add texts.
  bool texts = left.is_scalar() && right.is_scalar();
  auto l = take_expr(p, first);
  auto r = take_expr(p, first + 2);
  if (texts) return built(p, std::make_unique<string_add_node_t>(std::move(l), std::move(r)));
  // With an array a, `empty + a` ends here: check_add lets the pair through and a is not a scalar.
  return built(p, std::make_unique<array_add_node_t>(std::move(l), std::move(r)));
}

void* act_not(parse_engine_t& p, uint32_t first) {
  return built(parser(p), std::make_unique<not_node_t>(take_expr(p, first + 1)));
}

void* act_empty(parse_engine_t&, uint32_t) {
  return give(std::unique_ptr<expr_node_t>(std::make_unique<empty_node_t>()));
}

// Looked up at the point of use, so a variable must be declared earlier in the text: `show(z);
// string z;` fails.
void* act_variable(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  const string_t& name = *static_cast<string_t*>(p.value(first));
  const var_entry_t* entry = p.current_scope().table().lookup(name);
  if (entry == nullptr) {
    p.report_unknown_variable(name);
    p.stop();
    return nullptr;
  }
  // name refers to this entry's text and must not be used after this line.
  take_text(p, first);
  return give(entry->variable->make_reference());
}

void* act_resolve_call(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  if (!call_at(p, first).resolve(p.lexer_file(), p.lexer_line())) {
    p.stop();
    return nullptr;
  }
  return p.take_value(first);
}

void* act_string(parse_engine_t& p, uint32_t first) {
  return give(std::unique_ptr<expr_node_t>(std::make_unique<string_node_t>(*take_text(p, first))));
}

// Neighbouring literals such as `"a" "b"` become one string_node_t holding both texts, with no
// addition left for the run.
void* act_join_string(parse_engine_t& p, uint32_t first) {
  static_cast<string_node_t*>(peek_expr(p, first))->append_text(*take_text(p, first + 1));
  return p.take_value(first);
}

// The name is checked before any argument is parsed, so `nosuch(x);` reports the function and not
// the undeclared x.
void* act_func_name(parse_engine_t& engine, uint32_t first) {
  script_parser_t& p = parser(engine);
  if (!p.check_function_name(*static_cast<string_t*>(p.value(first)))) {
    p.stop();
    return nullptr;
  }
  return give(std::unique_ptr<expr_node_t>(
      std::make_unique<call_node_t>(p.registry(), std::move(*take_text(p, first)))));
}

void* act_first_argument(parse_engine_t& p, uint32_t first) {
  return add_argument(p, first, first + 1);
}

void* act_next_argument(parse_engine_t& p, uint32_t first) {
  return add_argument(p, first, first + 2);
}

void* act_empty_array(parse_engine_t&, uint32_t) {
  return give(std::unique_ptr<expr_node_t>(std::make_unique<array_literal_node_t>()));
}

// The first element creates the literal; act_next_element adds the others to it.
void* act_first_element(parse_engine_t& p, uint32_t first) {
  auto literal = std::make_unique<array_literal_node_t>();
  literal->add_element(take_expr(p, first + 1));
  return built(parser(p), std::move(literal));
}

void* act_next_element(parse_engine_t& p, uint32_t first) {
  return add_element(p, first, first + 2);
}

}  // namespace zelkc
