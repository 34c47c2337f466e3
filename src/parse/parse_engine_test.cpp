// Tests of parse_engine_t on a small grammar of its own, written with the parse_table.h
// helpers: acceptance, error reports, kind 2 look-ahead, stopping actions, lexer codes and the
// stack bound. Token values are counted, so a leak or a double delete shows.
#include "parse/parse_engine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/diag.h"
#include "parse/parse_table.h"

namespace zelkc {
namespace {

// A scripted token list is fed through a real table-driven parser, and the tests compare the
// result code, the printed message and the order in which leftover values were deleted. The parser
// makes one counted value per token, the actions drop or pass on those values, and run() takes the
// final one out of the stack on success. Whole-input cases go through parse_tokens(), which also
// checks that the count of live values returns to zero once the parser is gone. The enumerators
// double as indices into the name table, so both must keep the same order.
enum class tsym : int32_t { eof_ = 0, any = 1, A_, B_, C_, D_, E_, STOP_, prog, list };
using enum tsym;

const char* symbol_name(int32_t s) {
  static const char* const names[] = {
      "EOF", "<unknown symbol id>", "A_", "B_", "C_", "D_", "E_", "STOP_", "prog", "list"};
  return s >= 0 && s < static_cast<int32_t>(std::size(names)) && s != 1 ? names[s]
                                                                        : "<unknown symbol id>";
}

struct value_t {
  static int live;
  value_t() { ++live; }
  ~value_t() { --live; }
  // An implicit copy would skip the increment but still run the decrement, so copying is disabled
  // to keep the count exact.
  value_t(const value_t&) = delete;
  value_t& operator=(const value_t&) = delete;
};
int value_t::live = 0;

struct token_t {
  int32_t code;
  const char* file;
  uint32_t line;
};

// What the C_ action saw on the stack.
struct seen_t {
  void* lookahead_value = nullptr;
  const char* lookahead_file = nullptr;
  uint32_t lookahead_line = 0;
  const char* reduced_file = "not called";
  uint32_t reduced_line = 99;
};

class test_parser_t : public parse_engine_t {
 public:
  explicit test_parser_t(std::vector<token_t> tokens) : tokens_(std::move(tokens)) {}
  // final_value stays null unless run() accepted the input, and deleting null does nothing.
  ~test_parser_t() override { delete static_cast<value_t*>(final_value); }

  std::vector<void*> produced;   // the value of each token read, in order
  std::vector<int32_t> deleted;  // symbols handed to delete_value, in order
  seen_t seen;
  void* final_value = nullptr;

  int32_t run() {
    int32_t r = parse();
    // Taking the value clears slot 0, which leaves this object as the sole owner.
    if (r == parse_ok) final_value = take_value(0);
    return r;
  }

 protected:
  int32_t next_token(void*& value) override {
    // Reading past the scripted list yields end of input, so a list without a closing eof_ still
    // terminates.
    token_t t = next_ < tokens_.size() ? tokens_[next_] : token_t{0, "end", 0};
    ++next_;
    file_ = t.file;
    line_ = t.line;
    // End of input and lexer errors carry no value. The engine skips null values when it releases
    // the stack, which is why EOF is missing from the expected deletion lists.
    value = t.code > 0 ? new value_t : nullptr;
    produced.push_back(value);
    if (t.code >= 0) set_position(t.file, t.line);
    return t.code;
  }
  void report_error() override {
    if (error_symbol() >= 0)
      diag_at(file_, line_, "Parse error before: %s\n", symbol_name(error_symbol()));
    else
      diag_at(file_, line_, "Parse error\n");
  }
  const parse_row_t& row(int32_t index) const override;
  const int32_t* pattern(int32_t index) const override;
  int32_t start_symbol() const override { return static_cast<int32_t>(prog); }
  void delete_value(int32_t symbol, void* value) override {
    deleted.push_back(symbol);
    delete static_cast<value_t*>(value);
  }

 private:
  std::vector<token_t> tokens_;
  size_t next_ = 0;
  const char* file_ = nullptr;
  uint32_t line_ = 0;
};

test_parser_t& self(parse_engine_t& p) { return static_cast<test_parser_t&>(p); }
void drop(parse_engine_t& p, uint32_t index) { delete static_cast<value_t*>(p.take_value(index)); }

// Only the A_ at first is consumed; the look-ahead at first + 1 must keep its value because the
// engine moves it down after this returns.
void* make_list(parse_engine_t& p, uint32_t first) {
  drop(p, first);
  return new value_t;
}
void* append_a(parse_engine_t& p, uint32_t first) {  // list A_ any: the look-ahead stays
  drop(p, first + 1);
  return p.take_value(first);
}
void* after_c(parse_engine_t& p, uint32_t first) {
  seen_t& s = self(p).seen;
  // The look-ahead is recorded before drop() clears its slot. The pointer is kept for comparison
  // only, since the value is deleted below.
  s.lookahead_value = p.value(first + 1);
  s.lookahead_file = p.file(first + 1);
  s.lookahead_line = p.line(first + 1);
  s.reduced_file = p.file(first);
  s.reduced_line = p.line(first);
  drop(p, first + 1);
  return p.take_value(first);
}
void* after_b_c(parse_engine_t& p, uint32_t first) {
  drop(p, first + 1);
  drop(p, first + 2);
  return p.take_value(first);
}
// Nothing is taken from the stack, so the list and STOP_ values are both still there for the
// engine to delete, STOP_ first.
void* stop(parse_engine_t& p, uint32_t) {
  p.set_status(parse_stopped);
  return nullptr;
}
void* finish(parse_engine_t& p, uint32_t first) { return p.take_value(first); }

// Each constant is the index of a state's first row: S0 fills rows 0 to 3, so S1 starts at 4, and
// its two rows put S2 at 6. Adding or removing a row shifts the constants after it.
constexpr int32_t s1 = 4, s2 = 6, s3 = 13, s4 = 15, s5 = 17, s6 = 19;
// clang-format off
constexpr row_def_t rows[] = {
  // S0: the start.
  read       ({A_},                s1),
  read       ({E_},                s6),
  reduce     ({eof_},              prog, 0),
  catch_all(),
  // S1 (4): after the first A_.
  reduce_keep({A_, any},           list, s2, make_list),
  catch_all(),
  // S2 (6): a list with one token of look-ahead on top.
  read       ({list, A_},          s3),
  reduce     ({list, C_},          list, s2, after_c),
  read       ({list, B_},          s4),
  reduce     ({list, STOP_},       list, s2, stop),
  read       ({list, D_},          s5),
  reduce     ({list, eof_},        prog, 0, finish),
  catch_all(),
  // S3 (13)
  reduce_keep({list, A_, any},     list, s2, append_a),
  catch_all(),
  // S4 (15): only C_ may follow B_.
  reduce     ({list, B_, C_},      list, s2, after_b_c),
  catch_all(),
  // S5 (17): D_ EOF is read without reducing, so the acceptance test fails.
  read       ({list, D_, eof_},    0),
  catch_all(),
  // S6 (19): E_ tokens pile up on the stack.
  read       ({E_},                s6),
  catch_all(),
};
// clang-format on
static_assert(table_is_well_formed(rows));
// This catches a constant that no longer points at the start of a state, though not one that
// points at the start of the wrong state.
static_assert(state_starts_at(rows, s1) && state_starts_at(rows, s2) && state_starts_at(rows, s3) &&
              state_starts_at(rows, s4) && state_starts_at(rows, s5) && state_starts_at(rows, s6));
// The 21 rows have patterns of 34 symbols in total, which sizes the two arrays at compile time.
constexpr auto table = flatten<std::size(rows), pattern_entries(rows)>(rows);

const parse_row_t& test_parser_t::row(int32_t index) const {
  // The engine keeps the address of the row while it applies it, so the reference must point into
  // storage that outlives the call, as this namespace-scope table does.
  return table.rows[static_cast<size_t>(index)];
}
const int32_t* test_parser_t::pattern(int32_t index) const {
  return &table.patterns[static_cast<size_t>(index)];
}

token_t tok(tsym s, uint32_t line) { return {static_cast<int32_t>(s), "in.txt", line}; }

struct outcome_t {
  int32_t result;
  std::string messages;
  std::vector<int32_t> deleted;
};

outcome_t parse_tokens(std::vector<token_t> tokens) {
  value_t::live = 0;
  outcome_t o;
  {
    scoped_diag_capture_t capture;
    test_parser_t parser(std::move(tokens));
    o.result = parser.run();
    o.messages = capture.text();
    o.deleted = parser.deleted;
  }
  // The check comes after the inner scope because the parser's destructor deletes an accepted
  // final value; inside it, a successful parse would still count one.
  EXPECT_EQ(value_t::live, 0) << "a value leaked or was deleted twice";
  return o;
}

std::vector<int32_t> syms(std::initializer_list<tsym> list) {
  std::vector<int32_t> out;
  for (tsym s : list) out.push_back(static_cast<int32_t>(s));
  return out;
}

TEST(ParseEngine, ReportsResultsAndMessagesOfWholeInputs) {
  struct case_t {
    const char* name;
    std::vector<token_t> tokens;
    int32_t result;
    const char* messages;
    std::vector<int32_t> deleted;  // top of the stack first
  };
  // In the unreduced case, A_ D_ becomes list D_, and EOF is then read as a third entry without a
  // reduction. The depth of 3 fails the acceptance test, so the error names the top entry, EOF.
  const case_t cases[] = {
      {"end of input alone", {tok(eof_, 1)}, parse_ok, "", {}},
      {"a list",
       {tok(A_, 1), tok(A_, 1), tok(C_, 2), tok(B_, 2), tok(C_, 3), tok(eof_, 3)},
       parse_ok,
       "",
       {}},
      {"wrong first token",
       {tok(B_, 4), tok(eof_, 5)},
       parse_syntax_error,
       "in.txt: 4: Parse error before: B_\n",
       syms({B_})},
      {"error at end of input",
       {tok(A_, 1), tok(B_, 2), tok(eof_, 6)},
       parse_syntax_error,
       "in.txt: 6: Parse error before: EOF\n",
       syms({B_, list})},
      {"input ends unreduced",
       {tok(A_, 1), tok(D_, 2), tok(eof_, 7)},
       parse_syntax_error,
       "in.txt: 7: Parse error before: EOF\n",
       syms({D_, list})},
      {"action stops the parse",
       {tok(A_, 1), tok(STOP_, 2), tok(eof_, 3)},
       parse_stopped,
       "",
       syms({STOP_, list})},
      {"lexer error code", {tok(A_, 1), tok(A_, 1), {-7, "in.txt", 2}}, -7, "", syms({A_, list})},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    outcome_t o = parse_tokens(c.tokens);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.messages, c.messages);
    EXPECT_EQ(o.deleted, c.deleted);
  }
}

TEST(ParseEngine, AcceptedInputLeavesTheStartSymbolAndItsValue) {
  value_t::live = 0;
  test_parser_t parser({tok(A_, 1), tok(eof_, 1)});
  ASSERT_EQ(parser.run(), parse_ok);
  // The look-ahead EOF first turns A_ into list, then list EOF is replaced by prog in slot 0, so
  // one entry remains.
  EXPECT_EQ(parser.depth(), 1u);
  EXPECT_EQ(parser.symbol(0), static_cast<int32_t>(prog));
  EXPECT_NE(parser.final_value, nullptr);
  EXPECT_TRUE(parser.deleted.empty());
}

TEST(ParseEngine, KindTwoKeepsTheLookAheadAndReductionsCarryNoPosition) {
  value_t::live = 0;
  test_parser_t parser({tok(A_, 1), {static_cast<int32_t>(C_), "other.txt", 9}, tok(eof_, 10)});
  ASSERT_EQ(parser.run(), parse_ok);
  // The third entry is the null recorded for end of input; the size is asserted first because
  // produced[1] is read next.
  ASSERT_EQ(parser.produced.size(), 3u);
  EXPECT_EQ(parser.seen.lookahead_value, parser.produced[1]);
  EXPECT_STREQ(parser.seen.lookahead_file, "other.txt");
  EXPECT_EQ(parser.seen.lookahead_line, 9u);
  // The list was created by a reduction whose action set no position, so its slot holds null and
  // 0, while C_ kept its own position when it was moved down.
  EXPECT_EQ(parser.seen.reduced_file, nullptr);
  EXPECT_EQ(parser.seen.reduced_line, 0u);
}

TEST(ParseEngine, FullStackIsAnOrderlySyntaxErrorNamingTheTokenThatDidNotFit) {
  // E_ rows never reduce, so the depth grows by one per token and 600 tokens are more than enough
  // to fill the 512 slots.
  std::vector<token_t> tokens(600, tok(E_, 3));
  tokens[parse_stack_size] = tok(E_, 8);  // the 513th token
  outcome_t o = parse_tokens(tokens);
  EXPECT_EQ(o.result, parse_syntax_error);
  EXPECT_EQ(o.messages, "in.txt: 8: Parse error before: E_\n");
  EXPECT_EQ(o.deleted.size(), parse_stack_size + 1);  // the 512 entries and the 513th token

  // The stack is exactly full when EOF arrives, so EOF is refused before any row is searched. It
  // has no value, which leaves 512 deletions instead of 513.
  std::vector<token_t> exact(parse_stack_size, tok(E_, 3));
  exact.push_back(tok(eof_, 4));
  o = parse_tokens(exact);
  EXPECT_EQ(o.result, parse_syntax_error);
  EXPECT_EQ(o.messages, "in.txt: 4: Parse error before: EOF\n");
  EXPECT_EQ(o.deleted.size(), parse_stack_size);
}

}  // namespace
}  // namespace zelkc
