// Tests of values, variables, scopes, expression nodes and statements through hand-built
// trees, with a tiny registry of logging built-ins to observe evaluation order.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/builtin_registry.h"
#include "engine/expr_nodes.h"
#include "engine/scope.h"
#include "engine/statements.h"

namespace zelkc {

// The engine only hands the run on; the handlers of these tests need nothing in it.
struct run_context_t {};

namespace {

// Global because handlers are plain function pointers and the run they receive is empty here. The
// fixture clears it before each test.
std::string call_log;

// log(s): records s and returns it.
builtin_done_t log_handler(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  string_t s = arg_string(args, 0);
  call_log += s.c_str();
  // The separator is written even for an empty string, so a call with "" still leaves a trace: ";"
  // alone means one call that logged nothing else.
  call_log += ";";
  return result.set(s);
}

// items(): a list holding an empty string, as built-ins may return.
builtin_done_t items_handler(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  (void)args;
  result.list().append_copy("a");
  // Appended straight to the result list, which does not filter. Tests use this to tell apart the
  // places that keep empty items, such as sums and foreach, from array variables, which drop them.
  result.list().append_copy("");
  result.list().append_copy("b");
  return result.done();
}

// join(l): the items of l read in place, each followed by ';', then "|", then the same from a
// copy; both halves must agree.
builtin_done_t join_handler(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  string_t out;
  // The view is read while the argument node still holds its value and does not outlive this call.
  // The copy in the second half goes through get_list, so a difference between the two ways of
  // reading shows up in the text.
  arg_list_view_t view(args, 0);
  for (const string_t& s : view.list()) {
    out.append(s);
    out.append(';');
  }
  out.append('|');
  for (const string_t& s : arg_list(args, 0)) {
    out.append(s);
    out.append(';');
  }
  return result.set(out);
}

// both(s): s read in place and its length, then "|", then the same from a copy; both halves
// must agree.
builtin_done_t both_handler(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  arg_string_view_t view(args, 0);
  const string_t& in_place = view.text();
  // The text up to the first NUL is paired with the length, because the text alone would hide a
  // difference. Held bytes a, NUL, b read without a copy would give "a#3", while the copy gives
  // "a#1".
  std::string out = in_place.c_str() + ("#" + std::to_string(in_place.length()));
  string_t copy = arg_string(args, 0);
  out += "|" + std::string(copy.c_str()) + "#" + std::to_string(copy.length());
  return result.set(out.c_str());
}

// nul(): "a", a NUL and "b": three bytes, of which a copy keeps the first.
builtin_done_t nul_handler(run_context_t&, const builtin_args_t&, builtin_result_t& result) {
  // The explicit length is needed: assigning the literal as a C string would end at the NUL and
  // store one byte.
  result.text().assign_bytes("a\0b", 3);
  return result.done();
}

// repeat(s): as many items as s has bytes: "i0", "i1", ...
builtin_done_t repeat_handler(run_context_t&, const builtin_args_t& args,
                              builtin_result_t& result) {
  string_t s = arg_string(args, 0);
  for (uint32_t i = 0; i < s.length(); ++i) {
    std::string item = "i" + std::to_string(i);
    // The pool is optional. When present, it holds the strings of the previous evaluation for
    // append_copy to draw on, so running the same call with longer and shorter arguments exercises
    // that reuse. Both branches must yield the same items.
    if (string_pool_t* pool = result.pool()) {
      result.list().append_copy(item.c_str(), static_cast<uint32_t>(item.size()), *pool);
    } else {
      result.list().append_copy(item.c_str());
    }
  }
  return result.done();
}

constexpr builtin_param_t one_string[] = {{"s", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t one_list[] = {{"l", type_string_list, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t no_params[] = {{nullptr, 0, nullptr}};
// The registry sorts pointers to these records and leaves the array as it is, so test_funcs[1]
// remains the items record whatever its place in the registry. A new entry also means raising the
// count given to registry_ in the fixture.
constexpr builtin_func_t test_funcs[] = {
    {"log", log_handler, type_string, one_string, "logs"},
    {"items", items_handler, type_string_list, no_params, "items"},
    {"join", join_handler, type_string, one_list, "joins"},
    {"repeat", repeat_handler, type_string_list, one_string, "repeats"},
    {"both", both_handler, type_string, one_string, "reads twice"},
    {"nul", nul_handler, type_string, no_params, "holds a NUL"},
};
const std::span<const builtin_func_t> test_families[] = {test_funcs};

// Builds trees by hand, without a parser. The member order matters: registry_ takes the address of
// run_, and outer_, which owns the statements and variables, is declared last so that it is
// destroyed first, while the registry its call nodes refer to is still alive.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { call_log.clear(); }

  run_context_t run_;
  builtin_registry_t registry_{test_families, &run_, 6};
  scope_t outer_{nullptr};

  static expr_ptr_t str(const char* s) { return std::make_unique<string_node_t>(string_t(s)); }
  static expr_ptr_t nil() { return std::make_unique<empty_node_t>(); }
  static expr_ptr_t list(std::initializer_list<const char*> items) {
    auto n = std::make_unique<array_literal_node_t>();
    for (const char* i : items) n->add_element(str(i));
    return n;
  }
  template <typename Node>
  static expr_ptr_t bin(expr_ptr_t a, expr_ptr_t b) {
    return std::make_unique<Node>(std::move(a), std::move(b));
  }
  // The look-up starts in the given scope and goes on to the enclosing ones, so ref(*body, "n")
  // can reach a variable of outer_. The name must have been declared before; the returned node
  // refers to the variable, not to its value at this moment.
  static expr_ptr_t ref(scope_t& scope, const char* name) {
    const var_entry_t* e = scope.table().lookup(string_t(name));
    EXPECT_NE(e, nullptr) << name;
    return e->variable->make_reference();
  }
  // Returns void because ASSERT_EQ leaves the function with a plain return. A null result from
  // declare means the name was new in this table; otherwise the earlier entry would come back.
  static void declare_string(scope_t& scope, const char* name) {
    ASSERT_EQ(scope.table().declare(string_t(name), std::make_unique<scalar_var_t>(), "t.4zk", 1),
              nullptr);
  }
  static void declare_array(scope_t& scope, const char* name) {
    ASSERT_EQ(scope.table().declare(string_t(name), std::make_unique<array_var_t>(), "t.4zk", 1),
              nullptr);
  }
  // The argument is added before resolve, because the overload is chosen from the number and
  // static kinds of the arguments. A call that fails to resolve fails the test here, not later at
  // evaluation.
  expr_ptr_t call(const char* name, expr_ptr_t arg = nullptr) {
    auto c = std::make_unique<call_node_t>(registry_, string_t(name));
    if (arg != nullptr) c->add_argument(std::move(arg));
    EXPECT_TRUE(c->resolve("t.4zk", 1));
    return c;
  }
  static stmt_ptr_t stmt(expr_ptr_t e) { return std::make_unique<expr_stmt_t>(std::move(e)); }

  // Evaluates first and reads afterwards, since get_string delivers what the last evaluation left.
  // Each use therefore repeats side effects, and many tests call it for an assignment's effect and
  // ignore the text.
  static std::string text(expr_node_t& e) {
    e.evaluate();
    string_t s;
    e.get_string(s);
    return s.c_str();
  }
  static std::vector<std::string> items(expr_node_t& e) {
    e.evaluate();
    string_list_t l;
    e.get_list(l);
    std::vector<std::string> out;
    for (const string_t& s : l) out.emplace_back(s.c_str());
    return out;
  }
  // Makes a new reference on each call, so it reads the variable's present value and not something
  // left in an older node. The temporary node lives until items has copied the strings out.
  std::vector<std::string> value_of(const char* name) { return items(*ref(outer_, name)); }
  std::string text_of(const char* name) { return text(*ref(outer_, name)); }
};

using strings = std::vector<std::string>;

TEST_F(EngineTest, ArrayVariablesNeverHoldEmptyStrings) {
  declare_array(outer_, "a");
  declare_string(outer_, "s");
  // The literal drops its empty scalar element by itself; the later append of items() brings an
  // empty string inside a list, which has to be dropped when it is stored.
  text(*bin<assign_node_t>(ref(outer_, "a"), list({"x", "", "y"})));
  EXPECT_EQ(value_of("a"), (strings{"x", "y"}));
  text(*bin<append_node_t>(ref(outer_, "a"), str("")));
  EXPECT_EQ(value_of("a"), (strings{"x", "y"}));
  text(*bin<append_node_t>(ref(outer_, "a"), call("items")));
  EXPECT_EQ(value_of("a"), (strings{"x", "y", "a", "b"}));
  text(*bin<append_node_t>(ref(outer_, "a"), str("z")));
  EXPECT_EQ(value_of("a"), (strings{"x", "y", "a", "b", "z"}));

  // The same operator on a string variable joins text instead of adding an item: "x" and then "y"
  // give "xy".
  text(*bin<append_node_t>(ref(outer_, "s"), str("x")));
  text(*bin<append_node_t>(ref(outer_, "s"), str("y")));
  EXPECT_EQ(text_of("s"), "xy");
  // Values move by copy: changing a after b = a leaves b alone.
  declare_array(outer_, "b");
  text(*bin<assign_node_t>(ref(outer_, "b"), ref(outer_, "a")));
  // Assigning empty to an array variable leaves it with no items, while b keeps all five.
  text(*bin<assign_node_t>(ref(outer_, "a"), nil()));
  EXPECT_EQ(value_of("a"), strings{});
  EXPECT_EQ(value_of("b"), (strings{"x", "y", "a", "b", "z"}));
}

TEST_F(EngineTest, OperatorsComputeTheirTexts) {
  declare_array(outer_, "l");
  // Declared and never assigned, so it stands for an array variable without items: it equals
  // empty, whereas l, holding "x", does not.
  declare_array(outer_, "none");
  text(*bin<assign_node_t>(ref(outer_, "l"), list({"x"})));
  struct case_t {
    const char* what;
    expr_ptr_t e;
    const char* expected;
  };
  // The operators yield "true" or the empty string, and truth follows the same rule: an empty
  // string, an empty list and empty are false. Comparison is by exact bytes, so "a" and "A"
  // differ, and empty equals an empty value of either kind on either side.
  case_t cases[] = {
      {"\"a\" + \"b\"", bin<string_add_node_t>(str("a"), str("b")), "ab"},
      {"[a,b] == [a,b]", bin<equal_node_t>(list({"a", "b"}), list({"a", "b"})), "true"},
      {"[a] == [a,b]", bin<equal_node_t>(list({"a"}), list({"a", "b"})), ""},
      {"[a,b] == [a,c]", bin<equal_node_t>(list({"a", "b"}), list({"a", "c"})), ""},
      {"[] == empty", bin<equal_node_t>(list({}), nil()), "true"},
      {"\"\" == empty", bin<equal_node_t>(str(""), nil()), "true"},
      {"\"a\" == \"A\"", bin<equal_node_t>(str("a"), str("A")), ""},
      {"\"a\" != \"b\"", bin<not_equal_node_t>(str("a"), str("b")), "true"},
      {"l == empty", bin<equal_node_t>(ref(outer_, "l"), nil()), ""},
      {"empty == l", bin<equal_node_t>(nil(), ref(outer_, "l")), ""},
      {"empty != l", bin<not_equal_node_t>(nil(), ref(outer_, "l")), "true"},
      {"empty == none", bin<equal_node_t>(nil(), ref(outer_, "none")), "true"},
      {"empty == \"x\"", bin<equal_node_t>(nil(), str("x")), ""},
      {"!\"x\"", std::make_unique<not_node_t>(str("x")), ""},
      {"!\"\"", std::make_unique<not_node_t>(str("")), "true"},
      {"!empty", std::make_unique<not_node_t>(nil()), "true"},
      {"![]", std::make_unique<not_node_t>(list({})), "true"},
      {"!l", std::make_unique<not_node_t>(ref(outer_, "l")), ""},
      {"l && \"y\"", bin<and_node_t>(ref(outer_, "l"), str("y")), "true"},
      {"\"y\" && []", bin<and_node_t>(str("y"), list({})), ""},
      {"\"\" || l", bin<or_node_t>(str(""), ref(outer_, "l")), "true"},
      {"empty || \"\"", bin<or_node_t>(nil(), str("")), ""},
  };
  for (case_t& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text(*c.e), c.expected);
  }
}

TEST_F(EngineTest, ListOperatorsKeepOrderAndEmptyItemsUntilStored) {
  declare_array(outer_, "l");
  text(*bin<assign_node_t>(ref(outer_, "l"), list({"a"})));
  // Both operands are lists; the items of the left one come first, and the next check nests a sum
  // on the right to show that order holds through two levels.
  EXPECT_EQ(items(*bin<array_add_node_t>(list({"a"}), list({"b", "c"}))), (strings{"a", "b", "c"}));
  EXPECT_EQ(items(*bin<array_add_node_t>(ref(outer_, "l"),
                                         bin<array_add_node_t>(list({"m"}), list({"n"})))),
            (strings{"a", "m", "n"}));
  // Scalar elements are dropped when empty; list elements keep their empty items.
  auto literal = std::make_unique<array_literal_node_t>();
  // Of the five elements, "" and empty vanish, items() contributes a, "" and b, and l contributes
  // its a, which gives a, a, "", b, a.
  literal->add_element(str("a"));
  literal->add_element(str(""));
  literal->add_element(nil());
  literal->add_element(call("items"));
  literal->add_element(ref(outer_, "l"));
  EXPECT_EQ(items(*literal), (strings{"a", "a", "", "b", "a"}));
  EXPECT_EQ(items(*literal), (strings{"a", "a", "", "b", "a"})) << "evaluating again starts afresh";
}

TEST_F(EngineTest, ListAdditionEvaluatedAgainHoldsOnlyTheNewValue) {
  declare_array(outer_, "l");
  // One node serves all cases, so whatever it keeps between evaluations is exercised. The value
  // goes from four items to two, two, one and five, and the lengths change as well; leftover items
  // or text would show when the list shrinks.
  auto sum = bin<array_add_node_t>(ref(outer_, "l"), list({"z"}));
  // Far longer than its neighbours, and it must outlive the cases, which hold only its c_str()
  // pointer.
  const std::string long_item(300, 'q');
  struct case_t {
    std::initializer_list<const char*> l;
    strings expected;
  };
  const case_t cases[] = {
      {{"a", "b", "c"}, {"a", "b", "c", "z"}},
      {{long_item.c_str()}, {long_item, "z"}},
      {{"x"}, {"x", "z"}},
      {{}, {"z"}},
      {{"p", long_item.c_str(), "r", "s"}, {"p", long_item, "r", "s", "z"}},
  };
  for (const case_t& c : cases) {
    text(*bin<assign_node_t>(ref(outer_, "l"), list(c.l)));
    EXPECT_EQ(items(*sum), c.expected);
  }
}

TEST_F(EngineTest, ListLiteralEvaluatedAgainHoldsFreshItemsOfTheRuleCapacity) {
  declare_string(outer_, "s");
  auto literal = std::make_unique<array_literal_node_t>();
  // The variable appears twice around a constant, so an empty s removes two elements and leaves
  // just "k", and the next value has to bring both back.
  literal->add_element(ref(outer_, "s"));
  literal->add_element(str("k"));
  literal->add_element(ref(outer_, "s"));
  const std::string long_item(300, 'q');
  struct case_t {
    const char* s;
    strings expected;
  };
  const case_t cases[] = {
      {"abc", {"abc", "k", "abc"}},
      {long_item.c_str(), {long_item, "k", long_item}},
      {"", {"k"}},
      {"x", {"x", "k", "x"}},
  };
  for (const case_t& c : cases) {
    text(*bin<assign_node_t>(ref(outer_, "s"), str(c.s)));
    EXPECT_EQ(items(*literal), c.expected) << c.s;
    // Read from the node itself, as a copy would have capacities of its own. The extra 1 is room
    // for the terminating NUL. The case "x" follows a 300-byte string, so a large buffer carried
    // over from that evaluation would fail here.
    for (const string_t& item : *literal->held_list())
      EXPECT_EQ(item.capacity(), string_t::capacity_for(item.length() + 1)) << c.s;
  }
}

TEST_F(EngineTest, ListArgumentsReadInPlaceMatchTheirCopies) {
  declare_array(outer_, "l");
  text(*bin<assign_node_t>(ref(outer_, "l"), list({"a", "b"})));
  struct case_t {
    expr_ptr_t arg;
    const char* expected;
  };
  // The assignment stands last because evaluating it replaces l, which earlier cases still expect
  // to hold a and b. The items() cases show that empty items survive both ways of reading, as
  // ";;".
  case_t cases[] = {
      {ref(outer_, "l"), "a;b;|a;b;"},
      {list({"x", "y"}), "x;y;|x;y;"},
      {call("items"), "a;;b;|a;;b;"},
      {bin<array_add_node_t>(ref(outer_, "l"), call("items")), "a;b;a;;b;|a;b;a;;b;"},
      {bin<assign_node_t>(ref(outer_, "l"), list({"n"})), "n;|n;"},
  };
  for (case_t& c : cases) {
    EXPECT_EQ(text(*call("join", std::move(c.arg))), c.expected);
  }
}

// A string argument read in place is the text a copy gives, whatever node holds it, also when
// a NUL stands in the held string (a copy ends there).
TEST_F(EngineTest, StringArgumentsReadInPlaceMatchTheirCopies) {
  declare_string(outer_, "s");
  text(*bin<assign_node_t>(ref(outer_, "s"), str("v")));
  struct case_t {
    expr_ptr_t arg;
    const char* expected;
  };
  // The cases reading s come before the one that assigns "n" to it. For nul() the view falls back
  // to a copy because of the NUL, so both halves give one byte, "a#1", and not three.
  case_t cases[] = {
      {ref(outer_, "s"), "v#1|v#1"},
      {str("lit"), "lit#3|lit#3"},
      {bin<string_add_node_t>(ref(outer_, "s"), str("w")), "vw#2|vw#2"},
      {call("log", str("c")), "c#1|c#1"},
      {bin<assign_node_t>(ref(outer_, "s"), str("n")), "n#1|n#1"},
      {call("nul"), "a#1|a#1"},
  };
  for (case_t& c : cases) {
    EXPECT_EQ(text(*call("both", std::move(c.arg))), c.expected);
  }
}

// Sums and assignments take the strings of a call's result instead of copying them; evaluated
// again with results longer and shorter than before, they still hold exactly the new values.
TEST_F(EngineTest, ListsTakenFromCallResultsHoldOnlyTheNewValues) {
  declare_string(outer_, "s");
  declare_array(outer_, "l");
  // repeat is the right operand here and the left one in twice, so its strings are taken into a
  // sum from either side; store covers an assignment. All three nodes are built once and evaluated
  // for every length.
  auto sum = bin<array_add_node_t>(list({"x"}), call("repeat", ref(outer_, "s")));
  auto twice = bin<array_add_node_t>(call("repeat", ref(outer_, "s")), call("items"));
  auto store = bin<assign_node_t>(ref(outer_, "l"), call("repeat", ref(outer_, "s")));
  // The lengths run 3, 1, 5, 0, 2, 6, so the result grows, shrinks and becomes empty between
  // evaluations. For "ab", sum is x, i0, i1, twice is i0, i1, a, "", b, and l holds i0, i1.
  for (const char* s : {"abc", "a", "abcde", "", "ab", "abcdef"}) {
    SCOPED_TRACE(s);
    text(*bin<assign_node_t>(ref(outer_, "s"), str(s)));
    strings repeated;
    for (size_t i = 0; i < std::string(s).size(); ++i) repeated.push_back("i" + std::to_string(i));
    strings expected = {"x"};
    expected.insert(expected.end(), repeated.begin(), repeated.end());
    EXPECT_EQ(items(*sum), expected);
    expected = repeated;
    expected.insert(expected.end(), {"a", "", "b"});
    EXPECT_EQ(items(*twice), expected);
    // repeat gives no empty items, so the variable must hold the list unchanged. With s empty it
    // must end up with no items, not with those of the round before.
    text(*store);
    EXPECT_EQ(value_of("l"), repeated);
  }
}

TEST_F(EngineTest, AdditionEvaluatesBothOperandsBeforeReading) {
  declare_string(outer_, "s");
  // s starts empty. If the left operand were read before the right one ran, the sum would be "x";
  // since the assignment is evaluated first and s is read afterwards, both sides give "x" and the
  // result is "xx".
  auto e = bin<string_add_node_t>(ref(outer_, "s"), bin<assign_node_t>(ref(outer_, "s"), str("x")));
  EXPECT_EQ(text(*e), "xx");
}

TEST_F(EngineTest, AssignmentIsRightAssociativeAndYieldsTheStoredValue) {
  declare_string(outer_, "a");
  declare_string(outer_, "b");
  auto e = bin<assign_node_t>(ref(outer_, "a"), bin<assign_node_t>(ref(outer_, "b"), str("c")));
  // The kind is known from the tree, before anything has been evaluated, which is what overload
  // resolution relies on.
  EXPECT_TRUE(e->is_scalar());
  // The inner assignment stores "c" in b and yields it to the outer one. This single evaluation
  // has to run before the variables are read below.
  EXPECT_EQ(text(*e), "c");
  EXPECT_EQ(text_of("a"), "c");
  EXPECT_EQ(text_of("b"), "c");
}

TEST_F(EngineTest, AndOrSkipTheRightOperandWhenTheLeftDecides) {
  struct case_t {
    expr_ptr_t e;
    const char* expected;
    const char* log;
  };
  // The log tells which operands ran. A false left side ends && with ";" alone, and a true one
  // ends || with "f;". The result is "true" and not the text of the deciding operand, here "f" or
  // "g".
  case_t cases[] = {
      {bin<and_node_t>(call("log", str("")), call("log", str("g"))), "", ";"},
      {bin<and_node_t>(call("log", str("f")), call("log", str("g"))), "true", "f;g;"},
      {bin<or_node_t>(call("log", str("f")), call("log", str("g"))), "true", "f;"},
      {bin<or_node_t>(call("log", str("")), call("log", str("g"))), "true", ";g;"},
  };
  for (case_t& c : cases) {
    // Cleared per case, because SetUp clears it just once for the whole test.
    call_log.clear();
    EXPECT_EQ(text(*c.e), c.expected);
    EXPECT_EQ(call_log, c.log);
  }
}

TEST(VarTable, FindsEveryNameDeclaredInAnyOrderPastTheFirstCapacity) {
  // 150 names in a scrambled order, so the sorted index is inserted into at every position
  // and grows past its 64 initial pairs; each look-up must land on its own entry.
  var_table_t table(nullptr);
  std::vector<std::string> names;
  // 61 and 150 share no factor, so the products modulo 150 visit each number from 0 to 149 once:
  // 0, 61, 122, 33 and so on. A multiplier with a common factor would repeat names, and declare
  // would refuse them.
  for (uint32_t i = 0; i < 150; ++i) names.push_back("v" + std::to_string((i * 61) % 150));
  for (uint32_t i = 0; i < names.size(); ++i) {
    // The position is passed as the line number, which gives every entry a mark to check after the
    // table has grown.
    ASSERT_EQ(table.declare(string_t(names[i].c_str()), std::make_unique<scalar_var_t>(), "t", i),
              nullptr);
  }
  for (uint32_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const var_entry_t* e = table.lookup(string_t(names[i].c_str()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &table.entry(i)) << "entries stay in declaration order";
    EXPECT_EQ(e->line, i);
    const var_entry_t* again =
        table.declare(string_t(names[i].c_str()), std::make_unique<scalar_var_t>(), "u", 0);
    // Declaring a known name again returns the entry already there and adds nothing, which the
    // count of 150 below confirms.
    EXPECT_EQ(again, e);
  }
  EXPECT_EQ(table.count(), 150u);
  // Neither name was declared: the numbers stop at 149, and "v" is merely a prefix of the others,
  // so a look-up must compare whole names.
  EXPECT_EQ(table.lookup(string_t("v150")), nullptr);
  EXPECT_EQ(table.lookup(string_t("v")), nullptr);
}

TEST_F(EngineTest, InnerDeclarationHidesOuterOneOnlyInsideItsBlock) {
  declare_string(outer_, "x");
  auto inner = std::make_unique<scope_t>(&outer_.table());
  // Accepted although outer_ has an x too, because declare looks for a clash in its own table and
  // not in the enclosing one.
  declare_string(*inner, "x");
  // A second x in the same table is refused and the earlier entry reported.
  const var_entry_t* clash =
      inner->table().declare(string_t("x"), std::make_unique<scalar_var_t>(), "u.4zk", 9);
  ASSERT_NE(clash, nullptr);
  // The file and line are those of the first declaration, t.4zk and 1, not the u.4zk and 9 of the
  // refused one.
  EXPECT_STREQ(clash->file, "t.4zk");
  EXPECT_EQ(clash->line, 1u);
  EXPECT_EQ(inner->table().lookup(string_t("nosuch")), nullptr);

  // Taken while inner still owns the scope. The statements are added through it before the scope
  // moves into the block statement, after which inner is null.
  scope_t& in = *inner;
  outer_.add_statement(stmt(bin<assign_node_t>(ref(outer_, "x"), str("outer"))));
  in.add_statement(stmt(bin<assign_node_t>(ref(in, "x"), str("inner"))));
  in.add_statement(stmt(call("log", ref(in, "x"))));
  outer_.add_statement(std::make_unique<block_stmt_t>(std::move(inner)));
  // Runs after the block and logs "outer", so the assignment inside went to the block's own x.
  outer_.add_statement(stmt(call("log", ref(outer_, "x"))));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "inner;outer;");
}

TEST_F(EngineTest, BlockVariablesStartEmptyOnEveryRun) {
  // while (n != "xxx") { string v; log(v); v = "set"; n += "x"; }
  declare_string(outer_, "n");
  auto body = std::make_unique<scope_t>(&outer_.table());
  declare_string(*body, "v");
  // Logging comes before the assignment, so it shows what v holds at the start of a pass. The body
  // runs for n equal to "", "x" and "xx", giving three bare ";"; a value kept from the previous
  // pass would log "set;".
  body->add_statement(stmt(call("log", ref(*body, "v"))));
  body->add_statement(stmt(bin<assign_node_t>(ref(*body, "v"), str("set"))));
  // n is not declared in the body, so the reference resolves to the variable of outer_. This
  // append is also what ends the loop.
  body->add_statement(stmt(bin<append_node_t>(ref(*body, "n"), str("x"))));
  outer_.add_statement(
      std::make_unique<while_stmt_t>(bin<not_equal_node_t>(ref(outer_, "n"), str("xxx")),
                                     std::make_unique<block_stmt_t>(std::move(body))));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, ";;;");
}

TEST_F(EngineTest, ForeachWalksACopyTakenWhenTheLoopStarts) {
  // foreach (x in l) { log(x); x = "changed"; l += "more"; }
  declare_array(outer_, "l");
  outer_.add_statement(stmt(bin<assign_node_t>(ref(outer_, "l"), list({"a", "b"}))));
  // The loop brings its own scope, which lies between outer_ and the body and holds x. The list
  // expression refers to outer_, where the loop stands.
  auto loop = std::make_unique<foreach_stmt_t>(outer_, string_t("x"), ref(outer_, "l"), "t.4zk", 3);
  EXPECT_EQ(&loop->enclosing(), &outer_);
  scope_t& ls = loop->loop_scope();
  // The parent is the loop's table, not that of outer_; otherwise the look-up of x from the body
  // would not find the loop variable.
  auto body = std::make_unique<scope_t>(&ls.table());
  body->add_statement(stmt(call("log", ref(*body, "x"))));
  body->add_statement(stmt(bin<assign_node_t>(ref(*body, "x"), str("changed"))));
  // Lengthens the list being walked. Without the copy the loop would meet each "more" it adds and
  // would not come to an end.
  body->add_statement(stmt(bin<append_node_t>(ref(*body, "l"), str("more"))));
  ls.add_statement(std::make_unique<block_stmt_t>(std::move(body)));
  outer_.add_statement(std::move(loop));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "a;b;");
  // Two passes add two items. The first two are still a and b, so assigning to x changes the loop
  // variable and not the list.
  EXPECT_EQ(value_of("l"), (strings{"a", "b", "more", "more"}));
}

TEST_F(EngineTest, ForeachWalksEmptyItemsOfBuiltinListsAndNothingOfEmpty) {
  auto over_items = std::make_unique<foreach_stmt_t>(outer_, string_t("x"), call("items"), "t", 1);
  // The statement is added directly to the loop's scope, without a block. The empty item counts as
  // a pass of its own, hence the ";;" in the log, where an array variable would have dropped it.
  over_items->loop_scope().add_statement(stmt(call("log", ref(over_items->loop_scope(), "x"))));
  // empty may stand where a list is expected and gives no passes, so the body's "never" is not
  // logged.
  auto over_empty = std::make_unique<foreach_stmt_t>(outer_, string_t("y"), nil(), "t", 2);
  over_empty->loop_scope().add_statement(stmt(call("log", str("never"))));
  outer_.add_statement(std::move(over_items));
  outer_.add_statement(std::move(over_empty));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "a;;b;");
}

TEST_F(EngineTest, BreakLeavesOnlyTheInnermostLoop) {
  // foreach (o in [1,2]) { log(o); while ("t") { if ("t") { break; } log("no"); } log("after"); }
  auto loop = std::make_unique<foreach_stmt_t>(outer_, string_t("o"), list({"1", "2"}), "t", 1);
  scope_t& ls = loop->loop_scope();
  // Scopes are created from the outside in, since each needs its parent's table, and filled from
  // the inside out, since each is moved into the statement that owns it.
  auto body = std::make_unique<scope_t>(&ls.table());
  auto while_body = std::make_unique<scope_t>(&body->table());
  auto break_block = std::make_unique<scope_t>(&while_body->table());
  break_block->add_statement(std::make_unique<break_stmt_t>());
  // The break sits two blocks below the while, so it has to travel through the if and its block
  // before a loop takes it up.
  while_body->add_statement(std::make_unique<if_stmt_t>(
      str("t"), std::make_unique<block_stmt_t>(std::move(break_block)), nullptr));
  while_body->add_statement(stmt(call("log", str("no"))));
  body->add_statement(stmt(call("log", ref(*body, "o"))));
  // The condition is a constant and true, so the break is the one way out of this loop.
  body->add_statement(std::make_unique<while_stmt_t>(
      str("t"), std::make_unique<block_stmt_t>(std::move(while_body))));
  body->add_statement(stmt(call("log", str("after"))));
  ls.add_statement(std::make_unique<block_stmt_t>(std::move(body)));
  outer_.add_statement(std::move(loop));
  // The break has been used up by the while loop and is not passed on, so the foreach goes on to
  // "2" and the outer scope completes normally.
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "1;after;2;after;");
}

TEST_F(EngineTest, BreakInForeachBodyRunsItOnce) {
  auto loop = std::make_unique<foreach_stmt_t>(outer_, string_t("x"), list({"a", "b"}), "t", 1);
  auto body = std::make_unique<scope_t>(&loop->loop_scope().table());
  body->add_statement(stmt(call("log", ref(*body, "x"))));
  // Last in the body, so the pass for "a" has logged before the loop is left; "b" is not visited
  // and execution goes on with the statement after the loop.
  body->add_statement(std::make_unique<break_stmt_t>());
  loop->loop_scope().add_statement(std::make_unique<block_stmt_t>(std::move(body)));
  outer_.add_statement(std::move(loop));
  outer_.add_statement(stmt(call("log", str("end"))));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "a;end;");
}

TEST_F(EngineTest, HaltEndsEveryEnclosingLoop) {
  // while ("t") { foreach (x in [a,b]) { log(x); halt; } log("no"); } log("no");
  auto loop = std::make_unique<foreach_stmt_t>(outer_, string_t("x"), list({"a", "b"}), "t", 1);
  auto body = std::make_unique<scope_t>(&loop->loop_scope().table());
  body->add_statement(stmt(call("log", ref(*body, "x"))));
  // Unlike a break, the halt is not taken up by the foreach or the while: each passes it on, so
  // none of the statements logging "no" is reached.
  body->add_statement(std::make_unique<halt_stmt_t>());
  loop->loop_scope().add_statement(std::make_unique<block_stmt_t>(std::move(body)));
  auto while_body = std::make_unique<scope_t>(&outer_.table());
  while_body->add_statement(std::move(loop));
  while_body->add_statement(stmt(call("log", str("no"))));
  outer_.add_statement(std::make_unique<while_stmt_t>(
      str("t"), std::make_unique<block_stmt_t>(std::move(while_body))));
  outer_.add_statement(stmt(call("log", str("no"))));
  // The halt reaches the caller as the scope's own result, which is how it can be told from a run
  // that came to its normal end.
  EXPECT_EQ(outer_.execute(), completion_halt);
  EXPECT_EQ(call_log, "a;");
}

TEST_F(EngineTest, IfChoosesItsBranchByTruth) {
  // Conditions follow the truth rule of the operators: an empty list takes the else branch, a list
  // with an item takes the then branch. A false condition without an else does nothing, and a
  // while whose condition is false at once skips its body.
  outer_.add_statement(std::make_unique<if_stmt_t>(list({}), stmt(call("log", str("then1"))),
                                                   stmt(call("log", str("else1")))));
  outer_.add_statement(std::make_unique<if_stmt_t>(list({"x"}), stmt(call("log", str("then2"))),
                                                   stmt(call("log", str("else2")))));
  outer_.add_statement(
      std::make_unique<if_stmt_t>(nil(), stmt(call("log", str("then3"))), nullptr));
  outer_.add_statement(std::make_unique<while_stmt_t>(str(""), stmt(call("log", str("loop")))));
  EXPECT_EQ(outer_.execute(), completion_next);
  EXPECT_EQ(call_log, "else1;then2;");
}

TEST_F(EngineTest, CallResultsKeepTheTypeOfTheChosenOverload) {
  auto c = std::make_unique<call_node_t>(registry_, string_t("items"));
  // Before resolve there is no chosen overload, so the node is neither kind. Its return type
  // becomes known only with the overload.
  EXPECT_FALSE(c->is_scalar());
  EXPECT_FALSE(c->is_array());
  ASSERT_TRUE(c->resolve("t.4zk", 1));
  EXPECT_EQ(c->overload(), &test_funcs[1]);
  EXPECT_TRUE(c->is_array());
  EXPECT_EQ(items(*c), (strings{"a", "", "b"}));
  // The handler appends without clearing, so a second evaluation would give six items if the list
  // were not emptied first.
  EXPECT_EQ(items(*c), (strings{"a", "", "b"})) << "the list is cleared before each call";
}

TEST_F(EngineTest, DeepLeftChainsTrackDepthAndEvaluate) {
  expr_ptr_t chain = str("");
  // A single literal has depth 1 and each further || adds 1, so starting at i = 1 makes the chain
  // reach exactly max_expr_depth. The growth is on the left operand, which is how a long a || b ||
  // c nests.
  for (uint32_t i = 1; i < max_expr_depth; ++i) chain = bin<or_node_t>(std::move(chain), str(""));
  EXPECT_EQ(chain->depth(), max_expr_depth);
  // All the operands are empty, so none decides early and the evaluation goes through the complete
  // chain.
  EXPECT_EQ(text(*chain), "");
  auto call_node = std::make_unique<call_node_t>(registry_, string_t("log"));
  call_node->add_argument(std::move(chain));
  // The call adds a level above its deepest argument. Building such a node succeeds; it just
  // reports a depth one past the maximum.
  EXPECT_EQ(call_node->depth(), max_expr_depth + 1);
}

}  // namespace
}  // namespace zelkc
