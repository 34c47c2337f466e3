// Tests of the checks run while a script is parsed: each message whole, with its position,
// and the scripts that every check must let through.
#include <gtest/gtest.h>

#include "script/script_test_support.h"

namespace zelkc {
namespace {

// Runs short scripts through run_snippet and compares the error text, the exit status and, where
// it matters, the output. Two tables pair a script with its complete message, one for the checks
// made on single constructs and one for overload resolution. The remaining tests hold scripts that
// must pass and a failure in compile-only mode. Line numbers in the messages are part of what is
// tested, so the line breaks inside the scripts are deliberate.
TEST(ScriptChecks, ReportsTheFirstFailedCheck) {
  struct case_t {
    const char* script;
    const char* err;
  } cases[] = {
      {"foo x;", "t.4zk, 1: unknown type name: foo\n"},
      {"\n String\n x;", "t.4zk, 2: unknown type name: String\n"},
      {"foo [] x;", "t.4zk, 1: unknown type name: foo\n"},
      {"string x;\nfoo x;", "t.4zk, 2: unknown type name: foo\n"},  // no duplicate test
      {"string x;\n\nstring x;",
       "t.4zk: 3: variable already defined in current scope: x, previous declaration in: "
       "t.4zk, 1\n"},
      {"{ string[] x;\n string x\n; }",
       "t.4zk: 3: variable already defined in current scope: x, previous declaration in: "
       "t.4zk, 1\n"},
      {"break;", "t.4zk: 1: illegal break operator\n"},
      {"if (\"x\") {\n break; }", "t.4zk: 2: illegal break operator\n"},
      {"while (\"\") ; break;", "t.4zk: 1: illegal break operator\n"},
      {"foreach (i in [\"a\"]) ; break;", "t.4zk: 1: illegal break operator\n"},
      {"nosuch(x);", "t.4zk: 1: there is no any function with name: nosuch\n"},
      {"show(y\n);", "t.4zk: 2: unknown variable name: y\n"},
      {"{ string y; } show(y);", "t.4zk: 1: unknown variable name: y\n"},
      {"show(z); string z;", "t.4zk: 1: unknown variable name: z\n"},
      {"string s; string[] a; s\n= a;", "t.4zk: 2: type missmatch: try assign array to scalar\n"},
      {"string s; string[] a; a = s;", "t.4zk: 1: type missmatch: try assign scalar to vector\n"},
      {"string s; string[] a; s += a;", "t.4zk: 1: type missmatch: try append array to scalar\n"},
      {"string s; string[] a; s\n\n+ a;", "t.4zk: 3: type missmatch: try add scalar and array\n"},
      {"string s; string[] a; a + s;", "t.4zk: 1: type missmatch: try add array and scalar\n"},
      {"string s; string[] a; s == a;", "t.4zk: 1: type missmatch: try compare scalar and array\n"},
      {"string s; string[] a; a != s;", "t.4zk: 1: type missmatch: try compare array and scalar\n"},
      {"string s; foreach (x in s\n) ;", "t.4zk: 2: try to iterate scalar expression\n"},
      {"string s; \"a\" = s;", "t.4zk: 1: assignment target is not a variable\n"},
      {"string s; hush()\n += s;", "t.4zk: 2: assignment target is not a variable\n"},
      {"string s; (s + s) = s;", "t.4zk: 1: assignment target is not a variable\n"},
      {"string[] l; empty = l;", "t.4zk: 1: assignment target is not a variable\n"},
      {"string s; s = s = \"x\"; (s) = \"y\"; (s = \"a\") = \"b\";",
       "t.4zk: 1: assignment target is not a variable\n"},
      // Only the first error is reported.
      {"foo x; ) ) nosuch();", "t.4zk, 1: unknown type name: foo\n"},
  };
  for (const case_t& c : cases) {
    // The expectations do not stop the loop, so the trace is what tells which script a failure
    // belongs to.
    SCOPED_TRACE(c.script);
    snippet_result_t r = run_snippet(c.script);
    // The whole text is compared, so a second message after the first would fail the case as well.
    EXPECT_EQ(r.err, c.err);
    // 4 is compile_failed.
    EXPECT_EQ(r.status, 4);
    // A script runs only after its whole parse has succeeded, so a failed one prints nothing.
    EXPECT_EQ(r.out, "");
  }
}

TEST(ScriptChecks, ReportsFailedOverloadResolution) {
  struct case_t {
    const char* script;
    const char* err;
  } cases[] = {
      {"show(pieces(\"a\"), \"x\"\n);",
       "t.4zk: 2: no appropriate function found for call: show( string[], string )\n"
       "\tcandidates are:\n\t\tstring\nshow( string s );\n\t\tstring\nshow( string[] l );\n"},
      {"show();",
       "t.4zk: 1: no appropriate function found for call: show()\n"
       "\tcandidates are:\n\t\tstring\nshow( string s );\n\t\tstring\nshow( string[] l );\n"},
      {"show(empty);",
       "t.4zk: 1: no appropriate function found for call: show( string )\n"
       "\tcandidates are:\n\t\tstring\nshow( string s );\n\t\tstring\nshow( string[] l );\n"},
      {"hush(\"x\");",
       "t.4zk: 1: no appropriate function found for call: hush( string )\n"
       "\tcandidates are:\n\t\tstring\nhush();\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.script);
    snippet_result_t r = run_snippet(c.script);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 4);
  }
}

// The scripts cover, in order: empty used as a scalar and as an array, the same name in nested
// scopes, a break under an if inside a while, a break two blocks deep in a foreach, and a loop
// variable named like the array it walks, with a body that declares the name once more.
TEST(ScriptChecks, AcceptsWhatTheChecksAllow) {
  const char* scripts[] = {
      "string s; string[] a; s = empty; a = empty; s += empty; a += empty; s == empty;"
      " empty != a; foreach (x in empty) ; a += s; a += a; s = s + empty; a = empty + a;",
      "string x; { string x; { string[] x; } }",
      "string s; s = \"x\"; while (s) { if (\"d\") break; }",
      "foreach (i in [\"a\"]) { { if (i) { break; } } }",
      "string[] l; foreach (l in l) { string l; }",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    snippet_result_t r = run_snippet(script);
    // Compared before the status, so that an unexpected message shows up in the failure output and
    // not just a number.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// The call to show is correct and stands before the bad break, so it would print if statements ran
// as they were parsed.
TEST(ScriptChecks, FailsInCompileOnlyModeToo) {
  snippet_result_t r = run_snippet("show(\"ran\"); break;", true);
  EXPECT_EQ(r.err, "t.4zk: 1: illegal break operator\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace zelkc
