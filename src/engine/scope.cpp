// Variable tables (declaration, look-up through enclosing tables) and the scopes that run
// statements, the foreach scope included.
#include "engine/scope.h"

#include "engine/statements.h"

namespace zelkc {

// Keeps each table's variables in declaration order and finds them by binary search over a
// separate index sorted by name. Look-up walks outward through enclosing pointers that are not
// owned, so an enclosing table must outlive the tables inside it. Running a scope resets its
// variables, then executes statements until one returns a nonzero code; a foreach scope resets
// once and repeats only the statements.
var_table_t::var_table_t(const var_table_t* enclosing)
    : enclosing_(enclosing), entries_(64), index_(64) {}

var_table_t::~var_table_t() {
  for (var_entry_t* e : entries_) delete e;
}

// Narrows the half-open range lo to hi until it is empty. With a, c, e in the index, searching for
// d moves lo to 2, then hi to 2, and returns 2, the slot that keeps the index sorted.
uint32_t var_table_t::search(const string_t& name, bool& found) const {
  uint32_t lo = 0, hi = index_.count();
  while (lo != hi) {
    uint32_t mid = (lo + hi) / 2;
    int c = index_.at(mid).name->compare(name);
    if (c == 0) {
      found = true;
      return mid;
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  found = false;
  return lo;
}

const var_entry_t* var_table_t::declare(string_t name, std::unique_ptr<variable_t> variable,
                                        const char* file, uint32_t line) {
  bool found = false;
  uint32_t at = search(name, found);
  if (found) return entries_.at(index_.at(at).entry);
  auto* entry = new var_entry_t{std::move(name), std::move(variable), file, line};
  uint32_t number = entries_.count();
  entries_.append(entry);
  // The index points at the name inside the heap-allocated entry, since the parameter has been
  // moved from; growth of entries_ does not move it. The stored number stays right because
  // entries_ is only appended to.
  index_.insert_at(at, index_item_t{&entry->name, number});
  return nullptr;
}

const var_entry_t* var_table_t::lookup(const string_t& name) const {
  for (const var_table_t* t = this; t != nullptr; t = t->enclosing_) {
    bool found = false;
    uint32_t at = t->search(name, found);
    if (found) return t->entries_.at(t->index_.at(at).entry);
  }
  return nullptr;
}

void var_table_t::reset_all() {
  for (var_entry_t* e : entries_) e->variable->reset();
}

scope_t::scope_t(const var_table_t* enclosing) : table_(enclosing), statements_(32) {}

scope_t::~scope_t() {
  for (stmt_t* s : statements_) delete s;
}

void scope_t::add_statement(std::unique_ptr<stmt_t> statement) {
  statements_.append(statement.release());
}

int32_t scope_t::run_statements() {
  for (stmt_t* s : statements_) {
    int32_t code = s->execute();
    if (code != completion_next) return code;
  }
  return completion_next;
}

int32_t scope_t::execute() {
  table_.reset_all();
  return run_statements();
}

foreach_scope_t::foreach_scope_t(const var_table_t* enclosing, string_t name,
                                 std::unique_ptr<expr_node_t> collection, const char* file,
                                 uint32_t line)
    : scope_t(enclosing) {
  auto variable = std::make_unique<loop_var_t>(std::move(collection));
  loop_var_ = variable.get();
  // A fresh table cannot already hold the name.
  (void)table().declare(std::move(name), std::move(variable), file, line);
}

int32_t foreach_scope_t::execute() {
  // Starts the loop variable's iteration: the collection is evaluated and copied once.
  table().reset_all();
  // Stays the result when the collection is empty and the body never runs.
  int32_t code = completion_next;
  while (!loop_var_->done()) {
    // Calling scope_t::execute here would reset the loop variable on each pass and start again at
    // the first item.
    code = run_statements();
    if (code != completion_next) break;
    loop_var_->advance();
  }
  return code == completion_break ? completion_next : code;
}

}  // namespace zelkc
