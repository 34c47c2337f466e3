// parse_engine_t: the token loop, the row search and the reductions.
#include "parse/parse_engine.h"

namespace zelkc {

// Each token is pushed onto four parallel arrays by parse(), after which step() applies table rows
// until one with its read flag set asks for the next token. Errors travel through status_:
// syntax_error() or an action stores a nonzero code, step() gives up, and parse() releases the
// stack and returns that code. Negative lexer codes bypass status_.
void parse_engine_t::syntax_error(int32_t symbol) {
  status_ = parse_syntax_error;
  error_symbol_ = symbol;
  report_error();
}

void parse_engine_t::release_stack() {
  for (uint32_t i = depth_; i-- > 0;) {
    void* v = values_[i];
    values_[i] = nullptr;
    if (v != nullptr) delete_value(symbols_[i], v);
  }
}

int32_t parse_engine_t::parse() {
  status_ = 0;
  depth_ = 0;
  pending_file_ = nullptr;
  pending_line_ = 0;
  error_symbol_ = -1;
  int32_t state = 0;

  void* value = nullptr;
  int32_t t = next_token(value);
  while (t >= 0) {
    if (depth_ == parse_stack_size) {
      // A full stack stops the parse as a syntax error naming the token that did not fit.
      syntax_error(t);
      if (value != nullptr) delete_value(t, value);
      release_stack();
      return status_;
    }
    symbols_[depth_] = t;
    values_[depth_] = value;
    files_[depth_] = pending_file_;
    lines_[depth_] = pending_line_;
    ++depth_;
    pending_file_ = nullptr;
    pending_line_ = 0;

    state = step(state);
    if (status_ != 0) {
      release_stack();
      return status_;
    }
    if (t == sym_eof) break;
    value = nullptr;
    t = next_token(value);
  }
  if (t < 0) {
    release_stack();
    return t;
  }
  // Two entries also pass, since a kind 2 reduction can leave the end token above the start
  // symbol.
  if (depth_ < 3 && depth_ > 0 && symbols_[0] == start_symbol()) return parse_ok;
  syntax_error(depth_ != 0 ? symbols_[depth_ - 1] : -1);
  release_stack();
  return status_;
}

int32_t parse_engine_t::step(int32_t state) {
  for (;;) {
    const parse_row_t* r = nullptr;
    // The search has no bound of its own: it relies on the stack holding at least one entry and on
    // each state closing with a row that matches any single symbol.
    for (int32_t index = state;; ++index) {
      const parse_row_t& candidate = row(index);
      auto n = static_cast<uint32_t>(candidate.length);
      if (n > depth_) continue;
      const int32_t* p = pattern(candidate.pattern_start);
      uint32_t k = 0;
      while (k < n && (p[k] == sym_any || p[k] == symbols_[depth_ - n + k])) ++k;
      if (k == n) {
        r = &candidate;
        break;
      }
    }
    if (r->error != 0) {
      syntax_error(symbols_[depth_ - 1]);
      return 0;
    }
    auto n = static_cast<uint32_t>(r->length);
    void* new_value = nullptr;
    if (r->action != nullptr) {
      new_value = r->action(*this, depth_ - n);
      if (status_ != 0) return 0;
    }
    if (r->kind != 0) {
      uint32_t i = depth_ - n;
      symbols_[i] = r->left;
      // The old pointer is overwritten, not deleted, so the action must already have consumed the
      // values it replaces.
      values_[i] = new_value;
      files_[i] = pending_file_;
      lines_[i] = pending_line_;
      // With the pattern list A_ any at depth 3, i is 0: left goes into slot 0, the look-ahead
      // moves from slot 2 to slot 1, and depth_ becomes 2.
      if (r->kind == 2) {
        uint32_t top = depth_ - 1;
        symbols_[i + 1] = symbols_[top];
        values_[i + 1] = values_[top];
        files_[i + 1] = files_[top];
        lines_[i + 1] = lines_[top];
        ++i;
      }
      depth_ = i + 1;
      pending_file_ = nullptr;
      pending_line_ = 0;
    }
    state = r->next;
    if (r->read != 0) return state;
  }
}

}  // namespace zelkc
