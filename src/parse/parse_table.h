// Helpers for writing a grammar's row table as readable constant data: one helper per row
// shape, a compile-time flattening into parse_row_t[] plus the pattern array, and a
// compile-time check of the rules every table follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "parse/parse_engine.h"

namespace zelkc {

struct row_def_t {
  parse_action_t action = nullptr;
  int32_t next = 0;
  int32_t length = 0;
  int32_t pattern[6] = {};
  int32_t left = 0;
  int32_t kind = 0;
  int32_t read = 0;
  int32_t error = 0;
};

namespace parse_table_detail {
template <typename Sym>
constexpr row_def_t make_row(std::initializer_list<Sym> pattern, int32_t next, int32_t left,
                             int32_t kind, int32_t read, int32_t error, parse_action_t action) {
  row_def_t r;
  r.action = action;
  r.next = next;
  r.length = static_cast<int32_t>(pattern.size());
  int32_t k = 0;
  for (Sym s : pattern) {
    if (k < 6) r.pattern[k] = static_cast<int32_t>(s);
    ++k;
  }
  r.left = left;
  r.kind = kind;
  r.read = read;
  r.error = error;
  return r;
}
}  // namespace parse_table_detail

// Accepts the token on top without reducing, then reads the next token.
template <typename Sym>
constexpr row_def_t read(std::initializer_list<Sym> pattern, int32_t next) {
  return parse_table_detail::make_row(pattern, next, 0, 0, 1, 0, nullptr);
}
// Changes the state without touching the stack and searches on at once.
template <typename Sym>
constexpr row_def_t jump(std::initializer_list<Sym> pattern, int32_t next) {
  return parse_table_detail::make_row(pattern, next, 0, 0, 0, 0, nullptr);
}
// A rule ending with the token on top: replaces the whole pattern by left, then reads.
template <typename Sym>
constexpr row_def_t reduce(std::initializer_list<Sym> pattern, Sym left, int32_t next,
                           parse_action_t action = nullptr) {
  return parse_table_detail::make_row(pattern, next, static_cast<int32_t>(left), 1, 1, 0, action);
}
// A rule ending with a non-terminal, seen with one token of look-ahead (the pattern ends with
// any): replaces all but the top entry by left and searches on at once.
template <typename Sym>
constexpr row_def_t reduce_keep(std::initializer_list<Sym> pattern, Sym left, int32_t next,
                                parse_action_t action = nullptr) {
  return parse_table_detail::make_row(pattern, next, static_cast<int32_t>(left), 2, 0, 0, action);
}
// The row that ends every state: whatever is on top is a syntax error.
constexpr row_def_t catch_all() {
  row_def_t r;
  r.length = 1;
  r.pattern[0] = sym_any;
  r.error = 1;
  return r;
}

template <size_t R>
constexpr size_t pattern_entries(const row_def_t (&rows)[R]) {
  size_t n = 0;
  for (const row_def_t& r : rows) n += static_cast<size_t>(r.length);
  return n;
}

constexpr bool is_catch_all(const row_def_t& r) {
  return r.length == 1 && r.pattern[0] == sym_any && r.error == 1;
}

// The rules of the table: every state ends with a catch-all row; reducing rows have the right
// read flag and length; rows that do not reduce carry no action; every next lands on the
// first row of a state.
template <size_t R>
constexpr bool table_is_well_formed(const row_def_t (&rows)[R]) {
  if (R == 0 || !is_catch_all(rows[R - 1])) return false;
  for (size_t i = 0; i < R; ++i) {
    const row_def_t& r = rows[i];
    if (r.length < 1 || r.length > 6) return false;
    if (r.kind == 1 && r.read != 1) return false;
    if (r.kind == 2 && (r.read != 0 || r.length < 2 || r.pattern[r.length - 1] != sym_any))
      return false;
    if (r.kind == 0 && r.action != nullptr) return false;
    if (r.kind < 0 || r.kind > 2) return false;
    if (r.next < 0 || static_cast<size_t>(r.next) >= R) return false;
    if (r.next != 0 && !is_catch_all(rows[static_cast<size_t>(r.next) - 1])) return false;
  }
  return true;
}

// Whether the row at index begins a state (for tests and checks).
template <size_t R>
constexpr bool state_starts_at(const row_def_t (&rows)[R], size_t index) {
  return index == 0 || (index < R && is_catch_all(rows[index - 1]));
}

template <size_t R, size_t P>
struct parse_table_t {
  parse_row_t rows[R];
  int32_t patterns[P];
};

template <size_t R, size_t P>
constexpr parse_table_t<R, P> flatten(const row_def_t (&defs)[R]) {
  parse_table_t<R, P> t{};
  int32_t at = 0;
  for (size_t i = 0; i < R; ++i) {
    const row_def_t& d = defs[i];
    t.rows[i] = parse_row_t{d.action, d.next, d.length, at, d.left, d.kind, d.read, d.error};
    for (int32_t k = 0; k < d.length; ++k) t.patterns[static_cast<size_t>(at + k)] = d.pattern[k];
    at += d.length;
  }
  return t;
}

}  // namespace zelkc
