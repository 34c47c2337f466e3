// Tests of pp_parser_t and the directive actions: conditions, the counted, stopping and
// syntax errors with their exact messages, includes and the include chain limit.
#include "preprocessor/pp_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preprocessor/pp_grammar.h"
#include "platform/test_paths.h"
#include "preprocessor/pp_test_support.h"

namespace zelkc {
namespace {

// Runs small sources through the preprocessor and compares result code, messages and dumped text
// exactly. Most tests are tables of cases run through run_with or expect_cases, which start each
// case with a new symbol table so that definitions do not carry over. Expected text is either
// written out or put together by block(), which gives a #line marker, the text and one more line
// feed: "d\n" therefore ends in two. Sources and included files are real files, so these tests
// create a pp_temp_dir_t first.
std::string block(unsigned line, const std::string& file, const std::string& text) {
  return "#line " + std::to_string(line) + " \"" + file + "\"\n" + text + "\n";
}

// Defines the names without a value, which is enough for conditions that ask just whether a name
// is defined.
pp_run_t run_with(const std::string& source, const std::vector<const char*>& defined) {
  pp_symbol_table_t symbols;
  for (const char* name : defined) (void)symbols.define(name, nullptr, "<test>", 0);
  return preprocess_source(source, symbols);
}

TEST(PpParser, CopiesExactlyTheFirstBranchWhoseConditionHolds) {
  pp_temp_dir_t dir;
  const char* chain =
      "#if defined(A)\na\n#elif defined(B)\nb\n#elif defined(C)\nc\n#else\nd\n#endif\ne\n";
  const struct {
    std::vector<const char*> defined;
    unsigned line;
    const char* text;
  } cases[] = {{{}, 8, "d\n"}, {{"A", "B"}, 2, "a\n"}, {{"B", "C"}, 4, "b\n"}, {{"C"}, 6, "c\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pp_run_t run = run_with(chain, c.defined);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.dump, block(c.line, "main.4zk", c.text) + block(10, "main.4zk", "e\n"));
  }
}

TEST(PpParser, ASkippedBranchTakesNoInnerBranchAndHasNoEffect) {
  pp_temp_dir_t dir;
  pp_symbol_table_t symbols;
  (void)symbols.define("Y", nullptr, "<test>", 0);
  pp_run_t run = preprocess_source(
      "#if defined(X)\n"
      "#if !defined(X)\nin\n#elif defined(Y)\nin2\n#else\nin3\n#endif\n"
      "#error \"no\"\n#define Z U\n#include \"missing\"\n#include <missing>\n"
      "#warning \"w\" U\n#undef Y\n"
      "#else\nout\n#endif\n",
      symbols);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.dump, block(16, "main.4zk", "out\n"));
  // A non-null result shows that the skipped #undef left Y defined, and the null one below that
  // the skipped #define did not create Z.
  EXPECT_STREQ(symbols.lookup("Y"), "");
  EXPECT_EQ(symbols.lookup("Z"), nullptr);
}

TEST(PpParser, AndAndOrShareOnePrecedenceAndGroupToTheRight) {
  pp_temp_dir_t dir;
  // The first two rows tell the grouping apart. With just C defined, the usual C rule (A && B) ||
  // C would hold, but A && (B || C) does not. With just A defined, grouping to the left as (A ||
  // B) && C would fail, but A || (B && C) holds.
  const struct {
    const char* condition;
    std::vector<const char*> defined;
    bool taken;
  } cases[] = {
      {"defined(A) && defined(B) || defined(C)", {"C"}, false},  // A && (B || C)
      {"defined(A) || defined(B) && defined(C)", {"A"}, true},   // A || (B && C)
      {"!defined(A)", {}, true},
      {"!(defined(A) || defined(B))", {"B"}, false},
      {"((defined(A)) && !(!defined(B)))", {"A", "B"}, true},
      {"(defined(A) || defined(B)) && defined(C)", {"A"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    pp_run_t run =
        run_with(std::string("#if ") + c.condition + "\nyes\n#else\nno\n#endif\n", c.defined);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.dump, c.taken ? block(2, "main.4zk", "yes\n") : block(4, "main.4zk", "no\n"));
  }
}

// One source with its complete expected outcome: the code is 0, -1 for counted and syntax errors,
// or -2 when a directive stopped the parse, and the dump is the text copied up to that point.
struct error_case_t {
  const char* source;
  int32_t code;
  const char* errors;
  const char* dump;
};

// Takes a half-open range, so tables of different lengths can share it. UNIX is defined anew for
// each case and is the one name the sources can rely on.
void expect_cases(const error_case_t* begin, const error_case_t* end) {
  for (const error_case_t* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->source);
    pp_symbol_table_t symbols;
    (void)symbols.define("UNIX", nullptr, "<ZELK4 initialization>", 0);
    pp_run_t run = preprocess_source(c->source, symbols);
    EXPECT_EQ(run.errors, c->errors);
    EXPECT_EQ(run.code, c->code);
    EXPECT_EQ(run.dump, c->dump);
  }
}

TEST(PpParser, CountedErrorsAreReportedAndTheFileIsReadToTheEnd) {
  pp_temp_dir_t dir;
  const error_case_t cases[] = {
      {"#elif defined(A)\na\n#else\nb\n#endif\nc\n", -1,
       "main.4zk: 1: PREPROCESSOR: unexpected #elif directive\n"
       "main.4zk: 3: PREPROCESSOR: unexpected #else directive\n"
       "PREPROCESSOR: unexpected #endif directive\n",
       "#line 2 \"main.4zk\"\na\n\n#line 4 \"main.4zk\"\nb\n\n#line 6 \"main.4zk\"\nc\n\n"},
      {"#define A \"1\"\n#define A \"2\"\nx\n", -1,
       "main.4zk: 2: PREPROCESSOR: A: is already defined at main.4zk, 1\n",
       "#line 3 \"main.4zk\"\nx\n\n"},
      {"x\n#define UNIX", -1,
       "main.4zk: 2: PREPROCESSOR: UNIX: is already defined at <ZELK4 initialization>, 0\n",
       "#line 1 \"main.4zk\"\nx\n\n"},
      {"#if defined(A)\n#if defined(UNIX)\n#endif\nx\n", -1,
       "main.4zk: 5: PREPROCESSOR: #endif directive missed\n", ""},
      {"#if defined(A)", -1, "main.4zk: 1: PREPROCESSOR: #endif directive missed\n", ""},
      {"#undef NOT_DEFINED\n#if defined(UNIX)\n#else\n#else\nx\n#endif\n", 0, "", ""},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, StoppingErrorsEndTheParseAtOnce) {
  pp_temp_dir_t dir;
  dir.make_dir("sub");
  // Text copied before the failing directive stays in the dump, and text after it is absent. A
  // failed include gives two messages, one for the file itself and one at the including directive.
  // The #warning row is the contrast: its message is printed, but the parse goes on and returns 0.
  const error_case_t cases[] = {
      {"#define A B\nx\n", -2, "main.4zk: 1: PREPROCESSOR: B: undefined\n", ""},
      {"#error \"x \" B\n", -2, "main.4zk: 1: PREPROCESSOR: B: undefined\n", ""},
      {"#define A \"x\" B C\n", -2, "main.4zk: 1: PREPROCESSOR: B: undefined\n", ""},
      {"a\n#define V \"now\"\n#error \"stop \" V \"!\"\nafter\n", -2,
       "main.4zk: 3: PREPROCESSOR: stop now!\n", "#line 1 \"main.4zk\"\na\n\n"},
      {"#include <nowhere.4zk>\n", -2,
       "main.4zk: 1: PREPROCESSOR: nowhere.4zk: not found in standard include paths\n", ""},
      {"\n#include \"missing.4zk\"\n", -2,
       "missing.4zk: No such file or directory\n"
       "main.4zk: 2: PREPROCESSOR: missing.4zk: error during include file\n",
       "#line 1 \"main.4zk\"\n\n\n"},
      {"#include \"sub\"\n", -2,
       "sub: Is a directory\nmain.4zk: 1: PREPROCESSOR: sub: error during include file\n", ""},
      {"#warning \"careful\" \"!\"\nx\n", 0, "main.4zk: 1: PREPROCESSOR: careful!\n",
       "#line 2 \"main.4zk\"\nx\n\n"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, SyntaxErrorsNameTheTokenAtTheLexerPosition) {
  pp_temp_dir_t dir;
  // Both long sources are named variables because the table keeps just their character pointers,
  // which must stay valid until expect_cases has run.
  const std::string too_deep = "#if " + std::string(600, '(') + "\n";
  const std::string deep_enough =
      "#if " + std::string(250, '(') + "defined(UNIX)" + std::string(250, ')') + "\nyes\n#endif\n";
  // Errors before NL_ are reported one line further down, since the reader has counted the line
  // feed by the time the token is delivered; errors before another token carry the directive's own
  // line. A second NOT_ directly after the first is refused, although a negation inside brackets
  // may be negated.
  const error_case_t cases[] = {
      {"#if A\n", -1, "main.4zk: 1: Parse error before: ID_\n", ""},
      {"#if \"s\"\n", -1, "main.4zk: 1: Parse error before: STR_\n", ""},
      {"#endif x\n", -1, "main.4zk: 1: Parse error before: ID_\n", ""},
      {"text\n#define\n", -1, "main.4zk: 3: Parse error before: NL_\n",
       "#line 1 \"main.4zk\"\ntext\n\n"},
      {"#if defined(UNIX) &&\n", -1, "main.4zk: 2: Parse error before: NL_\n", ""},
      {"#if !!defined(UNIX)\n", -1, "main.4zk: 1: Parse error before: NOT_\n", ""},
      {"#if (defined(UNIX) || !defined(B) && (defined(C)\n", -1,
       "main.4zk: 2: Parse error before: NL_\n", ""},
      // a directive that would need a 513th stack entry stops as a syntax error
      {too_deep.c_str(), -1, "main.4zk: 1: Parse error before: OPEN_BRACKET_\n", ""},
      {deep_enough.c_str(), 0, "", "#line 2 \"main.4zk\"\nyes\n\n"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, IncludedBlocksComeBetweenTheIncludingFilesBlocks) {
  pp_temp_dir_t dir;
  dir.write("b.4zk", "b1\n#define FROM_B \"b\"\nb2");
  dir.write("inc/x.4zk", "x\n");
  dir.write("sub/f.4zk", "f\n");
  pp_symbol_table_t symbols;
  // The first path does not contain the file, so the search has to go on to the second.
  symbols.add_include_path("missing");
  symbols.add_include_path("inc");
  pp_run_t run = preprocess_source(
      "a\n#include \"b.4zk\"\nc\n#include <x.4zk>\n#define DIR \"sub\" \"/\"\n#include DIR "
      "\"f.4zk\"\nd\n",
      symbols);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.dump, block(1, "main.4zk", "a\n") + block(1, "b.4zk", "b1\n") +
                          block(3, "b.4zk", "b2") + block(3, "main.4zk", "c\n") +
                          block(1, "inc" + test::sep() + "x.4zk", "x\n") +
                          block(1, "sub/f.4zk", "f\n") +
                          block(7, "main.4zk", "d\n"));
  // The definition made in the included file is visible afterwards, as nested parsers share one
  // symbol table.
  EXPECT_STREQ(symbols.lookup("FROM_B"), "b");
  EXPECT_EQ(symbols.include_depth(), 1);
}

TEST(PpParser, EachFileHasItsOwnConditionalStack) {
  pp_temp_dir_t dir;
  // The #endif must not close the #if of the including file, and the #if must be closed in its own
  // file. Both errors are just counted in i.4zk, but they make its run fail, and that stops the
  // main file with -2 before its own #endif.
  dir.write("i.4zk", "#endif\n#if defined(UNIX)\n");
  const error_case_t cases[] = {
      {"#if defined(UNIX)\n#include \"i.4zk\"\n#endif\n", -2,
       "PREPROCESSOR: unexpected #endif directive\n"
       "i.4zk: 3: PREPROCESSOR: #endif directive missed\n"
       "main.4zk: 2: PREPROCESSOR: i.4zk: error during include file\n",
       ""},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, ADefineRecordsTheLineOfItsOwnDirective) {
  pp_temp_dir_t dir;
  dir.write("last.4zk", "x\n#define A");  // on a last line without a line feed
  const error_case_t cases[] = {
      {"#include \"last.4zk\"\n#define A\n", -1,
       "main.4zk: 2: PREPROCESSOR: A: is already defined at last.4zk, 2\n",
       "#line 1 \"last.4zk\"\nx\n\n"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, AFailureDeepInAChainIsReportedOncePerLevel) {
  pp_temp_dir_t dir;
  dir.write("a.4zk", "#include \"b.4zk\"\n");
  dir.write("b.4zk", "\n#error \"boom\"\n");
  // The messages run from the innermost file outwards, each level naming the file it included. The
  // empty first line of b.4zk was copied before the error and remains in the dump.
  const error_case_t cases[] = {
      {"#include \"a.4zk\"\n", -2,
       "b.4zk: 2: PREPROCESSOR: boom\n"
       "a.4zk: 1: PREPROCESSOR: b.4zk: error during include file\n"
       "main.4zk: 1: PREPROCESSOR: a.4zk: error during include file\n",
       "#line 1 \"b.4zk\"\n\n\n"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(PpParser, AcceptsAChainOf64FilesAndRefusesA65thLevel) {
  pp_temp_dir_t dir;
  // fN.4zk includes f(N+1).4zk; f1.4zk is the main file.
  for (int n = 1; n <= 65; ++n) {
    std::string next = "f" + std::to_string(n + 1) + ".4zk";
    // The include of the 65th file sits behind a condition, so the same files serve both runs:
    // without DEEPER the chain ends at f64.4zk, with it one more level is tried. f65.4zk exists,
    // so its refusal can come just from the depth limit.
    dir.write("f" + std::to_string(n) + ".4zk",
              n == 64 ? "#if defined(DEEPER)\n#include \"f65.4zk\"\n#endif\nbottom\n"
                      : "#include \"" + next + "\"\n");
  }
  {
    pp_symbol_table_t symbols;
    pp_run_t run = preprocess_file("f1.4zk", symbols);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.dump, block(4, "f64.4zk", "bottom\n"));
    EXPECT_EQ(symbols.include_depth(), 1);
  }
  {
    pp_symbol_table_t symbols;
    (void)symbols.define("DEEPER", nullptr, "<test>", 0);
    pp_run_t run = preprocess_file("f1.4zk", symbols);
    std::string expected =
        "f64.4zk: 2: PREPROCESSOR: f65.4zk: cannot be included because maximum deep of "
        "'#include' had been reached\n";
    // The refusal in f64.4zk fails each of the 63 files above it in turn, from f63.4zk back to
    // f1.4zk.
    for (int n = 63; n >= 1; --n) {
      expected += "f" + std::to_string(n) + ".4zk: 1: PREPROCESSOR: f" + std::to_string(n + 1) +
                  ".4zk: error during include file\n";
    }
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.code, -2);
    // The depth must return to its starting value after a failure too, or later includes would
    // reach the limit too early.
    EXPECT_EQ(symbols.include_depth(), 1);
  }
}

TEST(PpGrammar, NamesSymbolsOutsideTheGrammarAsUnknown) {
  EXPECT_STREQ(pp_symbol_name(0), "EOF");
  EXPECT_STREQ(pp_symbol_name(37), "cond_expression");
  // The values just outside the range on both sides, and 1, which is a symbol of the enumeration
  // without a printable name.
  for (int32_t s : {-1, 1, 38}) EXPECT_STREQ(pp_symbol_name(s), "<unknown symbol id>");
}

}  // namespace
}  // namespace zelkc
