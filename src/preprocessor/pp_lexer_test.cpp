// Tests of source_reader_t and pp_lexer_t: directive tokens with their positions, the
// character layer as seen in the copied text, and every lexer message.
#include "preprocessor/pp_lexer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/diag.h"
#include "preprocessor/pp_grammar.h"
#include "preprocessor/pp_test_support.h"

namespace zelkc {
namespace {

// Every token of main.4zk as "NAME@line" or "NAME:value@line", then "end" or "error CODE".
std::string lex_all(const std::string& source, std::string* errors = nullptr) {
  std::ofstream("main.4zk", std::ios::binary) << source;
  pp_text_t text;
  scoped_diag_capture_t capture;
  std::string out;
  {
    pp_lexer_t lexer(text);
    if (lexer.open("main.4zk") != 0) return "open failed";
    for (;;) {
      int32_t token = 0;
      void* value = nullptr;
      int32_t r = lexer.next_token(token, value);
      if (r != 0) {
        out += r == lex_end ? "end" : "error " + std::to_string(r);
        break;
      }
      out += pp_symbol_name(token);
      std::unique_ptr<string_t> s(static_cast<string_t*>(value));
      if (s) out += ":" + std::string(s->view());
      out += "@" + std::to_string(lexer.current_line()) + " ";
    }
  }
  if (errors != nullptr) *errors = capture.text();
  return out;
}

struct token_case_t {
  const char* source;
  const char* tokens;
};

TEST(PpLexer, DeliversDirectiveTokensWithTheirLines) {
  pp_temp_dir_t dir;
  const token_case_t cases[] = {
      {"#if defined(A) && !(defined(B)||defined(C))\n",
       "IF_@1 DEFINED_@1 OPEN_BRACKET_@1 ID_:A@1 CLOSE_BRACKET_@1 AND_@1 NOT_@1 OPEN_BRACKET_@1 "
       "DEFINED_@1 OPEN_BRACKET_@1 ID_:B@1 CLOSE_BRACKET_@1 OR_@1 DEFINED_@1 OPEN_BRACKET_@1 "
       "ID_:C@1 CLOSE_BRACKET_@1 CLOSE_BRACKET_@1 NL_@2 end"},
      {"#include <a/b c.4zk>\n", "INCLUDE_@1 STD_PATH_:a/b c.4zk@1 NL_@2 end"},
      {"  #\t define X_1 \"v /* w */\" Y\n",
       "DEFINE_@1 ID_:X_1@1 STR_:v /* w */@1 ID_:Y@1 NL_@2 end"},
      // keywords only as whole words, case-sensitive
      {"#ifdef defined_x Else\n", "ID_:ifdef@1 ID_:defined_x@1 ID_:Else@1 NL_@2 end"},
      {"#undef\tundef\n#elif\n#endif\n#else\n#error\n#warning\n",
       "UNDEF_@1 UNDEF_@1 NL_@2 ELIF_@2 NL_@3 ENDIF_@3 NL_@4 ELSE_@4 NL_@5 ERROR_@5 NL_@6 "
       "WARNING_@6 NL_@7 end"},
      // a last directive line needs no line feed; its NL_ stays on that line
      {"text\n#define X", "DEFINE_@2 ID_:X@2 NL_@2 end"},
      {"#define A \"x\"\r\n#define B\r\n",
       "DEFINE_@1 ID_:A@1 STR_:x@1 NL_@2 DEFINE_@2 ID_:B@2 NL_@3 end"},
      // an identifier directly followed by a quote, a comment or a verbatim input
      {"#define X\"v\"\n", "DEFINE_@1 ID_:X@1 STR_:v@1 NL_@2 end"},
      {"#define X/* c */\"v\"\n", "DEFINE_@1 ID_:X@1 STR_:v@1 NL_@2 end"},
      // a line feed inside a block comment ends the directive line, as everywhere
      {"#define X/* c\n */\"v\"\n", "DEFINE_@1 ID_:X@1 NL_@2 end"},
      {"#define X// c\n#undef X\n", "DEFINE_@1 ID_:X@1 NL_@2 UNDEF_@2 ID_:X@2 NL_@3 end"},
      {"#define X#\"a\"b\"#\n", "DEFINE_@1 ID_:X@1 STR_:a\\\"b@1 NL_@2 end"},
      // the string ends where the character layer ends it
      {"#error \"a\\\"b\"\n", "ERROR_@1 STR_:a\\\"b@1 NL_@2 end"},
      {"#error \"a\\\\\"\n", "ERROR_@1 STR_:a\\\\@1 NL_@2 end"},
      // text before, between and after directives produces no tokens
      {"a\n/* #if */ #else\n\"#endif\"\n#endif\nb", "ENDIF_@4 NL_@5 end"},
  };
  for (const token_case_t& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(lex_all(c.source), c.tokens);
  }
}

struct error_case_t {
  const char* source;
  const char* tokens;
  const char* errors;
};

TEST(PpLexer, ReportsEachLexicalErrorWithItsPosition) {
  pp_temp_dir_t dir;
  const error_case_t cases[] = {
      {"#define X 1\n", "DEFINE_@1 ID_:X@1 error -3", "main.4zk: 1: unexpected char: 1 (0x31)\n"},
      {"#define \x01\n", "DEFINE_@1 error -3", "main.4zk: 1: unexpected char:   (0x1)\n"},
      {"#define \xc3\xa9\n", "DEFINE_@1 error -3", "main.4zk: 1: unexpected char: \xc3 (0xC3)\n"},
      {"#if a & b\n", "IF_@1 ID_:a@1 error -3", "main.4zk: 1: '&&' expected\n"},
      {"#if a |\n", "IF_@1 ID_:a@1 error -3", "main.4zk: 2: '||' expected\n"},
      {"x\n/* never\nclosed", "error -100", "main.4zk: 3: Unclosed multiline comment\n"},
      {"#include <a\n", "INCLUDE_@1 error -101", "main.4zk: 2: New line in file name\n"},
      {"#include <a", "INCLUDE_@1 error -101", "main.4zk: 1: New line in file name\n"},
      {"#include <>\n", "INCLUDE_@1 error -101", "main.4zk: 1: Empty file name in <>\n"},
      {"s = \"abc\n", "error -102", "main.4zk: 2: Unclosed string\n"},
      {"#error \"abc\n\"", "ERROR_@1 error -102", "main.4zk: 2: New line in string\n"},
      {"#error X\"abc", "ERROR_@1 ID_:X@1 error -102", "main.4zk: 1: Unclosed string\n"},
      {"v = #\"abc\n", "error -104", "main.4zk: 2: Unclosed verbatim input\n"},
  };
  for (const error_case_t& c : cases) {
    SCOPED_TRACE(c.source);
    std::string errors;
    EXPECT_EQ(lex_all(c.source, &errors), c.tokens);
    EXPECT_EQ(errors, c.errors);
  }
}

TEST(PpLexer, ReportsAFileThatCannotBeRead) {
  pp_temp_dir_t dir;
  dir.make_dir("folder.4zk");
  const struct {
    const char* name;
    const char* errors;
  } cases[] = {
      {"missing.4zk", "missing.4zk: No such file or directory\n"},
      {"folder.4zk", "folder.4zk: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pp_text_t text;
    scoped_diag_capture_t capture;
    {
      pp_lexer_t lexer(text);
      EXPECT_EQ(lexer.open(c.name), lex_open_failed);
    }
    EXPECT_EQ(std::string(capture.text()), c.errors);
    EXPECT_EQ(dump_to_string(text), "");
  }
}

struct text_case_t {
  const char* source;
  const char* dump;
};

TEST(PpLexer, CopiesTextOutsideDirectivesThroughTheCharacterLayer) {
  pp_temp_dir_t dir;
  const text_case_t cases[] = {
      {"", ""},
      {"a", "#line 1 \"main.4zk\"\na\n"},
      // a line comment leaves its line feed, a block comment one space and its line feeds
      {"a // c\nb /* x\ny */ c\n", "#line 1 \"main.4zk\"\na \nb \n  c\n\n"},
      {"a // c", "#line 1 \"main.4zk\"\na \n"},
      // a star that does not end the comment gives back the character after it
      {"/* a *\n**/ b\nc", "#line 1 \"main.4zk\"\n\n  b\nc\n"},
      // comment markers and number signs inside strings are text
      {"s = \"// no /* c */ \\\" #if\";\n",
       "#line 1 \"main.4zk\"\ns = \"// no /* c */ \\\" #if\";\n\n"},
      // a number sign after other text, or after a block comment, is text
      {"a #define X\n/* c */ #define Y\n", "#line 1 \"main.4zk\"\na #define X\n  #define Y\n\n"},
      // blank space before a directive's number sign stays in the block it ends
      {"  #define X\ntext\n", "#line 1 \"main.4zk\"\n  \n#line 2 \"main.4zk\"\ntext\n\n"},
      // two directives in a row make no empty block; the next block starts on its line
      {"a\n#define X\n#define Y\n\nb\n",
       "#line 1 \"main.4zk\"\na\n\n#line 4 \"main.4zk\"\n\nb\n\n"},
      {"a\r\nb\r\n#define X\r\nc\r", "#line 1 \"main.4zk\"\na\nb\n\n#line 4 \"main.4zk\"\nc\n"},
      // verbatim inputs become string constants with escapes and keep their lines
      {"x = #\"a\"b\tc\\d\"#;\n", "#line 1 \"main.4zk\"\nx = \"a\\\"b\\tc\\\\d\";\n\n"},
      {"x = #\"l1\nl2\r\n\"#;\n#define X\ny\n",
       "#line 1 \"main.4zk\"\nx = \"l1\\n\\\nl2\\n\\\n\";\n\n#line 5 \"main.4zk\"\ny\n\n"},
      {"#\"\x01\x1f\x7f\xe9\"\"#\n", "#line 1 \"main.4zk\"\n\"\\x01\\x1f\\x7f\xe9\\\"\"\n\n"},
      {"#\"\n#define X\n\"#\n", "#line 1 \"main.4zk\"\n\"\\n\\\n#define X\\n\\\n\"\n\n"},
  };
  for (const text_case_t& c : cases) {
    SCOPED_TRACE(c.source);
    pp_run_t run = preprocess_source(c.source);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.dump, c.dump);
  }
}

TEST(PpLexer, ReadsFilesLongerThanTheBufferLikeShortOnes) {
  pp_temp_dir_t dir;
  // Line feeds land on both sides of every buffer boundary, and a directive follows the
  // first boundary, so any miscounted line shows in the block markers.
  for (size_t pad : {source_buffer_size - 1, source_buffer_size - 2, source_buffer_size}) {
    SCOPED_TRACE(pad);
    std::string first(pad, 'x');
    for (size_t i = 9; i < pad; i += 10) first[i] = '\n';
    std::string body = first + "\n\r\n#define X\ntail\n" + std::string(3 * source_buffer_size, 'y');
    uint32_t lines = 1;
    for (char ch : first + "\n\n#define X\n") lines += ch == '\n' ? 1 : 0;
    pp_run_t run = preprocess_source(body);
    EXPECT_EQ(run.errors, "");
    std::string copied = first + "\n\n";
    std::string expected = "#line 1 \"main.4zk\"\n" + copied + "\n#line " + std::to_string(lines) +
                           " \"main.4zk\"\ntail\n" + std::string(3 * source_buffer_size, 'y') +
                           "\n";
    EXPECT_EQ(run.dump, expected);
  }
}

}  // namespace
}  // namespace zelkc
