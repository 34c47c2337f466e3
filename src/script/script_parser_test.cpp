// Tests of the script grammar and tree building: scripts compiled and run through the
// snippet fixture, syntax errors, and the bounds on nesting.
#include "script/script_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "script/script_grammar.h"
#include "script/script_test_support.h"

namespace zelkc {
namespace {

// Compiles and runs whole scripts through run_snippet and compares output, diagnostics and status
// with literal expectations. Scripts that should work sit in tables of run_case_t, which
// expect_runs walks, and each table covers one area such as precedence, scopes or jumps out of
// loops. Failing scripts are checked for their exact message, status 4 and, in most tests, empty
// output. The last tests push nesting and operator chains to their bounds and past them.
struct run_case_t {
  const char* script;
  const char* out;
};

// The range is half open, and an empty err is demanded of every script, so an unexpected message
// fails the case even when the output is right.
void expect_runs(const run_case_t* begin, const run_case_t* end) {
  for (const run_case_t* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->script);
    snippet_result_t r = run_snippet(c->script);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c->out);
  }
}

// True prints as "true" and false as an empty line. In "a" || "" && "" the && groups first,
// leaving "a" || "", which is true; the bracketed form ("a" || "") && "" is false, so the two
// cases tell the groupings apart. !"" + "x" gives truex because ! takes only the "". Arrays
// flatten nested lists and drop empty parts, so [] + [[], "x", ["y"]] prints [x,y].
TEST(ScriptGrammar, EvaluatesOperatorsAndPrecedence) {
  const run_case_t cases[] = {
      {"", ""},
      {";;", ""},
      {"{ }", ""},
      {R"(show("a" + "b");)", "ab\n"},
      {R"(show("ab" "cd" "");)", "abcd\n"},
      {R"(show(["a"] + ["b", "c"]);)", "[a,b,c]\n"},
      {R"(show([] + [[], "x", ["y"]]);)", "[x,y]\n"},
      {R"(show(["a", "b"] == ["a", "b"]); show(["a"] == ["a", "b"]);)", "true\n\n"},
      {R"(show([] == empty); show("" == empty); show("a" != "b"); show("a" != "a");)",
       "true\ntrue\ntrue\n\n"},
      {R"(show(!"x"); show(!""); show(!empty); show(![]); show(!!"x");)",
       "\ntrue\ntrue\ntrue\ntrue\n"},
      {R"(show("a" && "b"); show("a" && ""); show("" || "b"); show("" || empty);)",
       "true\n\ntrue\n\n"},
      {R"(show([] || ["x"]); show(["x"] && "y");)", "true\ntrue\n"},
      // && binds tighter than ||, == looser than +, ! tighter than +.
      {R"(show("a" || "" && "");)", "true\n"},
      {R"(show("x" == "x" + "");)", "true\n"},
      {R"(show(!"" + "x");)", "truex\n"},
      {R"(show(("a" || "") && "");)", "\n"},
      {R"(show(empty + empty); show("a" + empty); show(empty + ["z"]);)", "\na\n[z]\n"},
      {R"(show(hush() + "x"); show(pieces("a,b"));)", "x\n[a,b]\n"},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

// s + (s = "x") prints xx although s starts empty, so the left operand is read after the right one
// has stored. An assignment yields the stored value, which makes if (s = "v") true and if (s = "")
// false. Appending "" to an array adds nothing.
TEST(ScriptGrammar, AssignsStoresAndCompares) {
  const run_case_t cases[] = {
      {R"(string a; string b; a = b = "c"; show(a + b);)", "cc\n"},
      {R"(string s; s += "x"; s += "y"; show(s);)", "xy\n"},
      {R"(string[] a; a = ["x", "", "y"]; show(a); a += ""; a += ["", "z"]; show(a);)",
       "[x,y]\n[x,y,z]\n"},
      {R"(string[] a; a = pieces(",p,,q"); show(a); a += "r"; show(a);)", "[p,q]\n[p,q,r]\n"},
      {R"(string s; show(s + (s = "x"));)", "xx\n"},
      {R"(string s; if (s = "v") show(s); if (s = "") show("no");)", "v\n"},
      {R"(string[] l; string[] m; l = m = ["q"]; show(l + m);)", "[q,q]\n"},
      // `empty == l` compares as lists, like `l == empty`.
      {R"(string[] l; l = ["x"]; show(empty == l); show(l == empty); show(empty != l);)",
       "\n\ntrue\n"},
      {R"(string[] l; show(empty == l); show(empty != l);)", "true\n\n"},
      {R"(string [ ] spaced; spaced = ["s"]; show(spaced);)", "[s]\n"},
      {R"(show("1"); string y; y = "2"; show(y);)", "1\n2\n"},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

// Until a block declares its own x, the name means the outer one, so x = "set" reaches the outer
// variable and "hidden" does not. A variable declared in a loop body starts empty on each pass:
// the second pass prints 2, not dirty2. Appending to l while walking it gives two passes, not an
// endless loop, since the two original items were copied first.
TEST(ScriptGrammar, ScopesHideAndResetVariables) {
  const run_case_t cases[] = {
      {R"(string x; x = "outer"; { string x; x = "inner"; show(x); } show(x);)", "inner\nouter\n"},
      {R"(string x; { x = "set"; string x; x = "hidden"; } show(x);)", "set\n"},
      {R"(string[] l; l = ["1", "2"]; foreach (i in l) { string s; show(s + i); s = "dirty"; })",
       "1\n2\n"},
      // The loop variable is a copy, and the items walked were copied when the loop began.
      {R"(string[] l; l = ["1", "2"]; foreach (i in l) { i = "z"; l += "n"; show(i); } show(l);)",
       "z\nz\n[1,2,n,n]\n"},
      {R"(foreach (x in empty) show("no"); foreach (x in []) show("no");)", ""},
      {R"(foreach (p in pieces("a,,b")) show("<" + p + ">");)", "<a>\n<>\n<b>\n"},
      {R"(string i; i = "outer"; foreach (i in ["in"]) show(i); show(i);)", "in\nouter\n"},
      {R"(foreach (i in ["a", "b"]) foreach (j in ["1", "2"]) show(i + j);)", "a1\na2\nb1\nb2\n"},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

// break leaves the nearest loop only, so the outer loop goes on and prints b1 after a1. halt ends
// the whole script from any depth, which is why "never" and "gone" do not appear.
TEST(ScriptGrammar, BreakAndHaltTravelThroughNestedConstructs) {
  const run_case_t cases[] = {
      {R"(string s; s = "x"; while (s) { if ("y") { { break; } } show("never"); } show("after");)",
       "after\n"},
      {R"(foreach (i in ["1", "2", "3"]) { show(i); if (i == "2") break; } show("end");)",
       "1\n2\nend\n"},
      {R"(foreach (i in ["a", "b"]) { foreach (j in ["1", "2"]) { show(i + j); break; } })",
       "a1\nb1\n"},
      {R"(foreach (i in ["1"]) { while ("x") { foreach (j in ["2"]) { show(i + j); halt; } } }
          show("never");)",
       "12\n"},
      {R"(show("a"); { halt; } show("b");)", "a\n"},
      {R"(if ("") halt; else show("else"); show("on"); halt; show("gone");)", "else\non\n"},
      {R"(string s; s = "x"; while (s) { show(s); s = ""; })", "x\n"},
      {R"(while ("") show("never");)", ""},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

// In the first script the else belongs to the inner if, and the outer condition is false, so
// nothing prints; binding it to the outer if would print 2.
TEST(ScriptGrammar, ElseBindsToNearestIf) {
  const run_case_t cases[] = {
      {R"(if ("") if ("x") show("1"); else show("2");)", ""},
      {R"(if ("x") if ("") show("1"); else show("2");)", "2\n"},
      {R"(if ("") show("1"); else if ("") show("2"); else show("3");)", "3\n"},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

// say logs its argument, so the output shows which calls ran and in what order. say("a") ||
// say("b") logs only a, while == and + need both sides and log them from left to right.
TEST(ScriptGrammar, ShortCircuitsCalls) {
  const run_case_t cases[] = {
      {R"(say("") && say("b");)", ";"},         {R"(say("a") && say("b");)", "a;b;"},
      {R"(say("a") || say("b");)", "a;"},       {R"(say("") || say("b");)", ";b;"},
      {R"(say([]) || say(["l"]);)", "[];[l];"}, {R"(say("a") == say("b") + say("c");)", "a;b;c;"},
  };
  expect_runs(std::begin(cases), std::end(cases));
}

TEST(ScriptGrammar, CompileOnlyDoesNotRun) {
  // The second argument asks for compilation alone, so the show call is accepted but prints
  // nothing.
  snippet_result_t r = run_snippet(R"(show("x");)", true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// Errors naming prog come from symbols left under a finished program. In string x; string x = "a";
// the tail x = "a"; becomes a statement of its own, the second string stays below it, and the end
// of the text turns the statement into a prog that cannot follow what is beneath it. Inside a
// block the same slip is caught at the closing brace, so { !a = "b"; } names CLOSE_BLOCK_.
TEST(ScriptGrammar, ReportsSyntaxErrors) {
  struct case_t {
    const char* script;
    const char* err;
  } cases[] = {
      {R"(show([ "a", ]);)", "t.4zk: 1: Parse error before: CLOSE_INDEX_\n"},
      {"string x;\nx.y;", "t.4zk: 2: Parse error before: POINT_\n"},
      {R"(while ("c") ; else ;)", "t.4zk: 1: Parse error before: ELSE_\n"},
      {"string x; string[] l; foreach ((x) in l) ;", "t.4zk: 1: Parse error before: IN_\n"},
      {R"(string x; string x = "a";)", "t.4zk: 1: Parse error before: prog\n"},
      {"if (\"c\") string x;\n", "t.4zk: 2: Parse error before: prog\n"},
      {R"(string a; string b; !a = b;)", "t.4zk: 1: Parse error before: prog\n"},
      {R"(string a; string x; x + a = "b";)", "t.4zk: 1: Parse error before: prog\n"},
      {R"(string a; { !a = "b"; })", "t.4zk: 1: Parse error before: CLOSE_BLOCK_\n"},
      {R"(show("x"))", "t.4zk: 1: Parse error before: EOF\n"},
      {")", "t.4zk: 1: Parse error before: CLOSE_BRACKET_\n"},
      {"{", "t.4zk: 1: Parse error before: EOF\n"},
      {"}", "t.4zk: 1: Parse error before: CLOSE_BLOCK_\n"},
      {"string x; x \"a\";", "t.4zk: 1: Parse error before: STR_\n"},
      // `"ab";` becomes a statement of its own; the open call below it never closes.
      {"show(\"a\"\n  \"b\";", "t.4zk: 2: Parse error before: prog\n"},
      {"hush(,);", "t.4zk: 1: Parse error before: COMMA_\n"},
      {"halt", "t.4zk: 1: Parse error before: EOF\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.script);
    snippet_result_t r = run_snippet(c.script);
    EXPECT_EQ(r.err, c.err);
    // A syntax error stops the script before it runs, so even a show call that was complete prints
    // nothing.
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
  }
}

TEST(ScriptGrammar, FreesOpenBlocksAndLoopsOfAFailedParse) {
  // Statements already added to open blocks and loop scopes, and the nodes on the stack,
  // are freed (the sanitizer build checks that nothing leaks).
  snippet_result_t r = run_snippet(
      "string[] l; { show(\"a\"); { foreach (i in l) { string s; s = i + \"x\"; foreach (j in l)"
      " { show(i); [\"q\", s");
  EXPECT_EQ(r.err, "t.4zk: 1: Parse error before: EOF\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
}

// 600 levels exceed the parse stack, and the refusal comes while the script is still opening
// brackets or braces, so the error names the opening token.
TEST(ScriptGrammar, StopsDeepNestingAtTheStackBound) {
  std::string script = "show(" + std::string(600, '(') + "\"x\"" + std::string(600, ')') + ");";
  snippet_result_t r = run_snippet(script);
  EXPECT_EQ(r.err, "t.4zk: 1: Parse error before: OPEN_BRACKET_\n");
  EXPECT_EQ(r.status, 4);

  std::string blocks = std::string(600, '{') + std::string(600, '}');
  r = run_snippet(blocks);
  EXPECT_EQ(r.err, "t.4zk: 1: Parse error before: OPEN_BLOCK_\n");
  EXPECT_EQ(r.status, 4);
}

std::string chain(const char* head, const char* op, int operators) {
  std::string s = head;
  // Adds one operand for each operator: chain("a", " + ", 2) is a + a + a.
  for (int i = 0; i < operators; ++i) s += std::string(op) + "a";
  return s;
}

// The chain leans to the left, so each operator adds one level: 9,998 operators over a single
// operand make 9,999, and the assignment or call on top makes 10,000.
TEST(ScriptGrammar, RunsLongChainsUpToTheDepthBound) {
  // 9,998 operators, and the assignment or call above them, make trees exactly
  // max_expr_depth deep: they run and are destroyed.
  std::string script = "string a; a = \"x\"; string r; r = " + chain("a", " + ", 9998) +
                       "; show(r == \"\" + r); show(" + chain("a", " || ", 9998) + ");";
  snippet_result_t r = run_snippet(script);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "true\ntrue\n");
}

// The four operators are reduced in different states of the table, so each one must check the
// depth itself. The chain stands on the second line, which the message must show.
TEST(ScriptGrammar, RefusesChainsBeyondTheDepthBound) {
  for (const char* op : {" + ", " || ", " && ", " == "}) {
    SCOPED_TRACE(op);
    std::string script = "string a;\nshow(" + chain("a", op, 20000) + ");";
    snippet_result_t r = run_snippet(script);
    EXPECT_EQ(r.err, "t.4zk: 2: expression nested too deeply: more than 10000 levels\n");
    EXPECT_EQ(r.status, 4);
  }
}

// Covers the edges of the numbering: 0 is the end of the text, 1 belongs to no symbol, 28 is the
// last terminal, 29 the first nonterminal and 55 the last one. 56 and -1 lie just outside the
// table.
TEST(ScriptGrammar, NamesEverySymbol) {
  EXPECT_STREQ(script_symbol_name(0), "EOF");
  EXPECT_STREQ(script_symbol_name(1), "<unknown symbol id>");
  EXPECT_STREQ(script_symbol_name(28), "POINT_");
  EXPECT_STREQ(script_symbol_name(29), "prog");
  EXPECT_STREQ(script_symbol_name(55), "array_literal_value");
  EXPECT_STREQ(script_symbol_name(56), "<unknown symbol id>");
  EXPECT_STREQ(script_symbol_name(-1), "<unknown symbol id>");
}

}  // namespace
}  // namespace zelkc
