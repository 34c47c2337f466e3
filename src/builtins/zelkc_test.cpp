// Tests of the zelkc_ stores and built-ins, called through their records as the engine does.
#include "builtins/zelkc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "builtins/builtin_test_util.h"
#include "builtins/families.h"
#include "engine/builtin.h"

namespace zelkc {
namespace {

// Calls a built-in with scalar arguments, through its record.
test::outcome_t call_t(const char* name, std::vector<const char*> args = {}) {
  // nodes owns the argument nodes while vec receives plain pointers to them, so nodes has to live
  // until call_nodes returns. Holding them by unique_ptr keeps their addresses fixed when the
  // vector grows.
  std::vector<std::unique_ptr<test::arg_node_t>> nodes;
  builtin_args_t vec(4);
  for (const char* a : args) {
    nodes.push_back(std::make_unique<test::arg_node_t>(std::string(a)));
    vec.append(nodes.back().get());
  }
  return test::call_nodes(zelkc_functions(), name, vec);
}

class ZelkcStores : public ::testing::Test {
 protected:
  // Asks for the current run at each call instead of keeping a reference, because some tests call
  // fresh_run midway.
  static zelkc_stores_t& stores() { return test::current_run().zelkc; }
};

TEST_F(ZelkcStores, SetAndAppendTakeEffectInOrder) {
  struct op_t {
    bool append;
    const char* name;
    const char* value;
  };
  // The ops run in order; joined is the text then expected from zelkc_arg, and values the list
  // expected from zelkc_arg_as_array.
  struct case_t {
    const char* label;
    std::vector<op_t> ops;
    const char* joined;
    std::vector<std::string> values;
  };
  const case_t cases[] = {
      {"-a then -aa",
       {{false, "mode", "debug"}, {true, "mode", "fast"}},
       "debugfast",
       {"debug", "fast"}},
      {"-a replaces earlier -aa", {{true, "mode", "1"}, {false, "mode", "2"}}, "2", {"2"}},
      {"-aa alone creates", {{true, "mode", "x"}, {true, "mode", "y"}}, "xy", {"x", "y"}},
      {"empty value kept", {{false, "mode", ""}, {true, "mode", "z"}}, "z", {"", "z"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases use the name "mode", so each needs its own run: otherwise "-aa alone creates"
    // would start with the "2" left by the case before it.
    test::fresh_run();
    for (const op_t& op : c.ops) {
      if (op.append) {
        stores().append_arg(op.name, op.value);
      } else {
        stores().set_arg(op.name, op.value);
      }
    }
    EXPECT_STREQ(call_t("zelkc_arg", {"mode"}).text.c_str(), c.joined);
    EXPECT_EQ((call_t("zelkc_arg_as_array", {"mode"}).list), c.values);
    // Two operations on one name must share a single record, so the name is listed once.
    EXPECT_EQ((call_t("zelkc_arg_names").list), std::vector<std::string>{"mode"});
  }
}

// The names are added in the order zz, aa, B, so insertion order would fail, and so would an order
// that ignores case: the byte of 'B' is lower than that of 'a'.
TEST_F(ZelkcStores, NamesComeInByteOrder) {
  stores().set_arg("zz", "1");
  stores().set_arg("aa", "2");
  stores().append_arg("B", "3");
  EXPECT_EQ((call_t("zelkc_arg_names").list), (std::vector<std::string>{"B", "aa", "zz"}));
}

TEST_F(ZelkcStores, MissingArgumentIsEmpty) {
  // Another argument is present, so the lookup has to miss by name and not just because the table
  // is empty.
  stores().set_arg("present", "1");
  EXPECT_STREQ(call_t("zelkc_arg", {"absent"}).text.c_str(), "");
  EXPECT_TRUE(call_t("zelkc_arg_as_array", {"absent"}).list.empty());
  test::fresh_run();
  EXPECT_TRUE(call_t("zelkc_arg_names").list.empty());
}

TEST_F(ZelkcStores, SetExitCodeReadsLikeStrtol) {
  struct case_t {
    const char* text;
    bool parses;
    int32_t code;
  };
  const case_t cases[] = {
      {"12abc", true, 12},
      {"-3", true, -3},
      {" \t+7 ", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"abc", false, 0},
      {"", false, 0},
      {"- 5", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    test::fresh_run();
    // Setting 41 first gives the refused texts something to preserve. No case expects 41, so a
    // successful parse cannot be confused with a code left unchanged.
    test::outcome_t before = call_t("zelkc_set_exit_code", {"41"});
    ASSERT_STREQ(before.text.c_str(), "");
    test::outcome_t call = call_t("zelkc_set_exit_code", {c.text});
    if (c.parses) {
      EXPECT_STREQ(call.text.c_str(), "");
      EXPECT_EQ(stores().exit_code, c.code);
    } else {
      // The message must end with the argument exactly as given, so "- 5" comes back whole.
      EXPECT_EQ(std::string(call.text.c_str()),
                std::string("zelkc_set_exit_code: cannot parse exit code from: ") + c.text);
      EXPECT_EQ(stores().exit_code, 41);
    }
  }
}

TEST_F(ZelkcStores, CommandLineAndMainFileAreReadBack) {
  stores().record_cmd_line_word("-u B");
  // The empty word must leave no element behind, which is why two entries are expected after three
  // calls.
  stores().record_cmd_line_word("");
  stores().record_cmd_line_word("@r.rsp");
  EXPECT_EQ((call_t("zelkc_query_cmd_line_args").list),
            (std::vector<std::string>{"-u B", "@r.rsp"}));
  // Read once before main_file is assigned, to show that an unset name gives empty text.
  EXPECT_STREQ(call_t("zelkc_query_main_file").text.c_str(), "");
  stores().main_file = "default.4zk";
  EXPECT_STREQ(call_t("zelkc_query_main_file").text.c_str(), "default.4zk");
}

}  // namespace
}  // namespace zelkc
