// Tests of script_lexer_t: tokens, escapes, positions across blocks and every lexical error.
#include "script/script_lexer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/diag.h"
#include "script/script_grammar.h"
#include "script/script_test_support.h"

namespace zelkc {
namespace {

// Runs script_lexer_t over short texts held in memory and compares the token stream, the final
// code and the printed diagnostics with literal expectations. The lex helper drives the lexer to
// its first non-zero code and gathers all three in one lexed_t, so the table tests need only a
// source and what it should give. Tests about positions build their own blocks and ask for the
// file and line beside each token. The last test calls the lexer directly, since it needs calls
// after the end.
struct lexed_t {
  std::string tokens;  // "NAME" or "NAME(value)", separated by spaces
  int32_t code;        // the code that ended the stream (lex_end or an error)
  std::string err;
};

// Tokens read before an error stay in the result, so "a # b" ends with lex_bad_char and still has
// ID_(a) in tokens.
lexed_t lex(const pp_text_t& text, bool with_lines = false) {
  script_lexer_t lexer(text);
  lexer.reset();
  lexed_t r;
  scoped_diag_capture_t capture;
  for (;;) {
    int32_t token = 0;
    string_t* value = nullptr;
    r.code = lexer.next_token(token, value);
    if (r.code != 0) break;
    // Takes over the string that the lexer hands to its caller. It is null for tokens without
    // text, which keeps an empty literal, printed STR_(), apart from a token that has no value at
    // all.
    std::unique_ptr<string_t> owned(value);
    if (!r.tokens.empty()) r.tokens += ' ';
    r.tokens += script_symbol_name(token);
    if (owned) r.tokens += "(" + std::string(owned->view()) + ")";
    // The position is read after the token, so a token spread over two lines shows the line of its
    // last character.
    if (with_lines)
      r.tokens += "@" + std::string(lexer.file()) + ":" + std::to_string(lexer.line());
  }
  r.err = capture.text();
  return r;
}

// The text made here lives until the end of the full expression and the result holds only copies,
// so nothing refers to the text afterwards. The block name and first line give the "t.4zk: 1: "
// prefix expected in the messages.
lexed_t lex(std::string_view source) { return lex(*make_text({{"t.4zk", 1, source}})); }

// The longest operator wins and a failed look-ahead is put back: in "!!=x" the first ! meets
// another !, becomes NOT_, and the second joins the = as NEQ_. Keywords match whole words in lower
// case, so iffy, Else and else1 are identifiers.
TEST(ScriptLexer, ReadsEveryToken) {
  struct case_t {
    const char* source;
    const char* tokens;
  } cases[] = {
      {"", ""},
      {"   \t\n\v\f ", ""},
      {"( ) [ ] { } ; , .",
       "OPEN_BRACKET_ CLOSE_BRACKET_ OPEN_INDEX_ CLOSE_INDEX_ OPEN_BLOCK_ CLOSE_BLOCK_ "
       "SEMICOLON_ COMMA_ POINT_"},
      {"a+=b", "ID_(a) APPEND_ ID_(b)"},
      {"a + = b", "ID_(a) PLUS_ ASSIGN_ ID_(b)"},
      {"== = != ! && || +", "EQ_ ASSIGN_ NEQ_ NOT_ AND_ OR_ PLUS_"},
      {"!!=x", "NOT_ NEQ_ ID_(x)"},
      {"===", "EQ_ ASSIGN_"},
      {"x!", "ID_(x) NOT_"},
      {"a=", "ID_(a) ASSIGN_"},
      {"else foreach halt if in empty while break",
       "ELSE_ FOREACH_ HALT_ IF_ IN_ EMPTY_ WHILE_ BREAK_"},
      {"iffy Else _if else1 If x_9 _",
       "ID_(iffy) ID_(Else) ID_(_if) ID_(else1) ID_(If) ID_(x_9) ID_(_)"},
      {"f(\"x\")", "ID_(f) OPEN_BRACKET_ STR_(x) CLOSE_BRACKET_"},
      {"\"\"\"a\"", "STR_() STR_(a)"},
      {"a\r\nb\r", "ID_(a) ID_(b)"},
      {"last", "ID_(last)"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.source);
    lexed_t r = lex(c.source);
    EXPECT_EQ(r.tokens, c.tokens);
    EXPECT_EQ(r.code, lex_end);
    EXPECT_EQ(r.err, "");
  }
}

// Octal codes take exactly three digits: in \0121 the digits 012 give a line feed and the 1 stays
// as text, while \377 is 255, the largest byte. Hex codes take two digits in either case. A raw
// tab and bytes above 0x7f pass through unchanged.
TEST(ScriptLexer, DecodesEscapes) {
  struct case_t {
    const char* source;
    std::string value;
  } cases[] = {
      {R"("a\tb")", "a\tb"},
      {R"("\"\\\b\n\r\t")", "\"\\\b\n\r\t"},
      {"\"ab\\\ncd\"", "abcd"},  // an escaped line feed joins the lines
      {R"("\x41\x4a\x4A\x7e")", "AJJ~"},
      {R"("\101\0121\377")", "A\n1\xff"},
      {"\"tab\there \xc3\xa9\"", "tab\there \xc3\xa9"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.source);
    lexed_t r = lex(c.source);
    EXPECT_EQ(r.tokens, "STR_(" + c.value + ")");
    EXPECT_EQ(r.err, "");
  }
}

TEST(ScriptLexer, ReportsEveryLexicalError) {
  struct case_t {
    const char* source;
    int32_t code;
    const char* err;
  } cases[] = {
      {"a # b", lex_bad_char, "t.4zk: 1: unexpected char: # (0x23)\n"},
      {"\x01", lex_bad_char, "t.4zk: 1: unexpected char:   (0x1)\n"},
      {"\n\n\xc3", lex_bad_char, "t.4zk: 3: unexpected char: \xc3 (0xC3)\n"},
      {"@", lex_bad_char, "t.4zk: 1: unexpected char: @ (0x40)\n"},
      {"1", lex_bad_char, "t.4zk: 1: unexpected char: 1 (0x31)\n"},
      {"a & b", lex_bad_char, "t.4zk: 1: '&&' expected\n"},
      {"&", lex_bad_char, "t.4zk: 1: '&&' expected\n"},
      {"a |\n| b", lex_bad_char, "t.4zk: 1: '||' expected\n"},
      {"\"abc\nx", lex_unclosed_string, "t.4zk: 2: Unclosed string\n"},
      {"\"abc", lex_unclosed_string, "t.4zk: 1: Unclosed string\n"},
      {"\"abc\\", lex_unclosed_string, "t.4zk: 1: Unclosed string\n"},
      {R"("\q")", lex_bad_escape, "t.4zk: 1: Invalid special character\n"},
      {R"("\x00")", lex_bad_escape, "t.4zk: 1: Invalid special character\n"},
      {R"("\000")", lex_bad_escape, "t.4zk: 1: Invalid special character\n"},
      {R"("\x4")", lex_unclosed_code, "t.4zk: 1: unclosed token \\x<hex code>\n"},
      {R"("\xg1")", lex_unclosed_code, "t.4zk: 1: unclosed token \\x<hex code>\n"},
      {"\"\\x4", lex_unclosed_code, "t.4zk: 1: unclosed token \\x<hex code>\n"},
      {R"("\400")", lex_unclosed_code, "t.4zk: 1: unclosed token \\<oct code>\n"},
      {R"("\9")", lex_unclosed_code, "t.4zk: 1: unclosed token \\<oct code>\n"},
      {R"("\12")", lex_unclosed_code, "t.4zk: 1: unclosed token \\<oct code>\n"},
      {R"("\018")", lex_unclosed_code, "t.4zk: 1: unclosed token \\<oct code>\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.source);
    lexed_t r = lex(c.source);
    EXPECT_EQ(r.code, c.code);
    // The whole text is compared, so a second message for the same error would fail the case.
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ScriptLexer, RejectsRawNulInString) {
  // The length is given because a plain C string would stop at the NUL and leave only the opening
  // quote and the a, which tests an unclosed string instead.
  lexed_t r = lex(std::string_view("\"a\0b\"", 5));
  EXPECT_EQ(r.code, lex_bad_escape);
  EXPECT_EQ(r.err, "t.4zk: 1: Invalid special character\n");
}

TEST(ScriptLexer, PositionsFollowBlocksAndLastCharacter) {
  // The character read ahead and put back does not move a token's line; each block starts
  // at its own first line, in its own file.
  auto text = make_text({{"a.4zk", 3, "x\ny\n\"s\\\nt\"\r\n"},
                         {"b.4zk", 10, "z\n"},
                         {"a.4zk", 7, ""},
                         {"a.4zk", 8, "\n w"}});
  lexed_t r = lex(*text, true);
  EXPECT_EQ(r.tokens,
            "ID_(x)@a.4zk:3 ID_(y)@a.4zk:4 STR_(st)@a.4zk:6 ID_(z)@b.4zk:10 ID_(w)@a.4zk:9");
  EXPECT_EQ(r.code, lex_end);
}

TEST(ScriptLexer, TokensStraddlingBlocksKeepTheBlockOfTheirLastCharacter) {
  // An included file without a final line feed ends its block in the middle of a token or
  // just after one: the stream joins the blocks, and a look-ahead into the next block that is
  // put back leaves the position in the block where the token ended.
  auto text = make_text({{"inc.4zk", 4, "x"},
                         {"m.4zk", 9, "\n=y!"},
                         {"n.4zk", 20, "=\"s"},
                         {"p.4zk", 30, "t\"+"},
                         {"q.4zk", 40, "\r\n"}});
  lexed_t r = lex(*text, true);
  EXPECT_EQ(r.tokens,
            "ID_(x)@inc.4zk:4 ASSIGN_@m.4zk:10 ID_(y)@m.4zk:10 NEQ_@n.4zk:20 STR_(st)@p.4zk:30 "
            "PLUS_@p.4zk:30");
  EXPECT_EQ(r.code, lex_end);
}

TEST(ScriptLexer, KeepsReturningEndAfterText) {
  auto text = make_text({{"t.4zk", 1, "a"}});
  script_lexer_t lexer(*text);
  lexer.reset();
  int32_t token = 0;
  string_t* value = nullptr;
  ASSERT_EQ(lexer.next_token(token, value), 0);
  // The variable still holds the freed pointer after this, so the null check at the end shows that
  // next_token clears value even when it returns lex_end.
  delete value;
  EXPECT_EQ(lexer.next_token(token, value), lex_end);
  EXPECT_EQ(lexer.next_token(token, value), lex_end);
  EXPECT_EQ(value, nullptr);
}

}  // namespace
}  // namespace zelkc
