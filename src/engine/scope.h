// Variable tables and scopes: name look-up through the chain of enclosing tables, and the
// blocks of the program tree that own their variables and statements and run them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/growable_array.h"
#include "core/string.h"
#include "engine/variables.h"

namespace zelkc {

class stmt_t;
class expr_node_t;

// One declared variable.
struct var_entry_t {
  string_t name;
  std::unique_ptr<variable_t> variable;
  // Where the declaration was completed: file points into the pp_text_t, which outlives the
  // program tree; not owned.
  const char* file = nullptr;
  uint32_t line = 0;
};

// The variables of one scope, in declaration order, with a name index kept sorted for
// binary search.
class var_table_t {
 public:
  explicit var_table_t(const var_table_t* enclosing);
  ~var_table_t();
  var_table_t(const var_table_t&) = delete;
  var_table_t& operator=(const var_table_t&) = delete;

  // Null when the name was added: the table has taken over name and variable. Otherwise the
  // entry that already has that name in this table (enclosing tables are not searched);
  // nothing is added and the variable handed in is destroyed.
  const var_entry_t* declare(string_t name, std::unique_ptr<variable_t> variable, const char* file,
                             uint32_t line);
  // The entry of name in this table, else in the nearest enclosing table that has it, else
  // null. Valid as long as the scope owning the table.
  const var_entry_t* lookup(const string_t& name) const;
  // Calls reset on every variable, in declaration order.
  void reset_all();

  const var_table_t* enclosing() const { return enclosing_; }
  uint32_t count() const { return entries_.count(); }
  const var_entry_t& entry(uint32_t index) const { return *entries_.at(index); }

 private:
  struct index_item_t {
    const string_t* name;
    uint32_t entry;
  };
  // Position of name in index_, or where it would be inserted (found tells which).
  uint32_t search(const string_t& name, bool& found) const;

  const var_table_t* enclosing_;
  ptr_vec_t<var_entry_t> entries_;  // owns the entries
  growable_array_t<index_item_t> index_;
};

// A block of the program: its variables and its statements in text order. Destroying it
// deletes the statements first, then the variables.
class scope_t {
 public:
  // enclosing: the table of the enclosing scope, or null for the outermost scope.
  explicit scope_t(const var_table_t* enclosing);
  virtual ~scope_t();
  scope_t(const scope_t&) = delete;
  scope_t& operator=(const scope_t&) = delete;

  var_table_t& table() { return table_; }
  const var_table_t& table() const { return table_; }
  // Takes ownership of statement.
  void add_statement(std::unique_ptr<stmt_t> statement);

  // Resets the scope's variables, then runs the statements in order: the first nonzero
  // completion code is returned at once; 0 when all ran.
  virtual int32_t execute();

 protected:
  // Runs the statements once, stopping at the first nonzero code.
  int32_t run_statements();

 private:
  var_table_t table_;
  ptr_vec_t<stmt_t> statements_;  // owns the statements; destroyed before table_
};

// The scope of a foreach loop: declares the loop variable in its own table and holds
// exactly one statement, the loop body.
class foreach_scope_t : public scope_t {
 public:
  // The loop variable is declared under name with file and line; collection is owned.
  foreach_scope_t(const var_table_t* enclosing, string_t name,
                  std::unique_ptr<expr_node_t> collection, const char* file, uint32_t line);

  // Runs the body once per item of the collection copied at the start; break (2) ends the
  // loop and becomes 0, halt (1) is passed up.
  int32_t execute() override;

 private:
  loop_var_t* loop_var_;  // owned through the table
};

}  // namespace zelkc
