// Tests of the built-in registry: sorted order, look-up, overload resolution and its report,
// the signature format and the API listing, over a small table of records.
#include "engine/builtin_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/diag.h"
#include "core/test_files.h"
#include "engine/expr_nodes.h"

namespace zelkc {

// The registry only hands the run on.
struct run_context_t {};

namespace {

// Calling done() is how a handler that sets nothing still obtains the builtin_done_t it must
// return. These tests only resolve and print, so the handler's address matters and its body does
// not run.
builtin_done_t no_op(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  (void)args;
  return result.done();
}

// An overload without parameters still needs the terminating entry, since the registry walks the
// array until it meets a null name.
constexpr builtin_param_t p_none[] = {{nullptr, 0, nullptr}};
constexpr builtin_param_t p_s[] = {{"s", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t p_l[] = {{"items", type_string_list, "the items"}, {nullptr, 0, nullptr}};
constexpr builtin_param_t p_ls[] = {{"what", type_string_list, nullptr},
                                    {"delimiter", type_string, "between items"},
                                    {nullptr, 0, nullptr}};

// Two families given out of name order; "join" overloads are split between them.
constexpr builtin_func_t family_a[] = {
    {"zz_last", no_op, type_string, p_none, "the last one"},
    {"join", no_op, type_string, p_l, "joins with blanks"},
    {"get", no_op, type_string_list, p_s, nullptr},
};
constexpr builtin_func_t family_b[] = {
    {"join", no_op, type_string, p_ls, "joins with a delimiter"},
    {"aa_first", no_op, type_string, p_s, "the first one"},
};
const std::span<const builtin_func_t> families[] = {family_a, family_b};

// Takes a plain function pointer, so the lambda passed in must capture nothing; the registry is
// handed over as an argument instead.
std::string capture_stream(void (*write)(const builtin_registry_t&, FILE*),
                           const builtin_registry_t& r) {
  return test::stream_output([&](FILE* f) { write(r, f); });
}

// Owns argument nodes for resolve().
struct args_t {
  // The vector holds raw pointers, so the nodes are freed here. In a call such as resolve("join",
  // args_t().array().v, ...) the temporary lives to the end of the full expression, which keeps
  // its nodes valid while resolve reads them.
  ~args_t() {
    for (expr_node_t* n : v) delete n;
  }
  args_t& scalar() {
    v.append(new string_node_t(string_t("x")));
    return *this;
  }
  args_t& array() {
    v.append(new array_literal_node_t());
    return *this;
  }
  args_t& nil() {
    v.append(new empty_node_t());
    return *this;
  }
  builtin_args_t v;
};

TEST(BuiltinRegistry, SortsByNameKeepingTableOrderAmongOverloads) {
  // The {} passes a null run, which is enough because no handler is called. The 5 is the three
  // records of family_a plus the two of family_b.
  builtin_registry_t r(families, {}, 5);
  ASSERT_EQ(r.count(), 5u);
  // Addresses are compared, not names: the registry must hand back the very records of the tables.
  // The two join entries at 2 and 3 show that the overload given first stays first even though
  // they come from different families.
  EXPECT_EQ(&r.item(0), &family_b[1]);
  EXPECT_EQ(&r.item(1), &family_a[2]);
  EXPECT_EQ(&r.item(2), &family_a[1]);
  EXPECT_EQ(&r.item(3), &family_b[0]);
  EXPECT_EQ(&r.item(4), &family_a[0]);

  EXPECT_EQ(r.find_first("join"), 2u);
  EXPECT_EQ(r.next_overload(2), 3u);
  EXPECT_EQ(r.next_overload(3), builtin_registry_t::not_found);
  EXPECT_EQ(r.find_first("aa_first"), 0u);
  EXPECT_EQ(r.find_first("zz_last"), 4u);
  EXPECT_EQ(r.next_overload(4), builtin_registry_t::not_found);
  // Each name makes the search stop somewhere else: "" and "a" at 0, before aa_first, "jo" at 2 on
  // join, "joins" at 4 on zz_last, and "zzz" at 5, past the end, where the bound check has to come
  // before the element is read.
  for (const char* missing : {"jo", "joins", "", "zzz", "a"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(r.find_first(missing), builtin_registry_t::not_found);
  }
}

TEST(BuiltinRegistry, ResolvesTheFirstMatchingOverload) {
  builtin_registry_t r(families, {}, 5);
  scoped_diag_capture_t capture;
  EXPECT_EQ(r.resolve("join", args_t().array().v, "f", 1), &family_a[1]);
  EXPECT_EQ(r.resolve("join", args_t().array().scalar().v, "f", 1), &family_b[0]);
  EXPECT_EQ(r.resolve("zz_last", args_t().v, "f", 1), &family_a[0]);
  // A successful resolution prints nothing, even when an earlier overload was tried and rejected,
  // as in the second join call.
  EXPECT_STREQ(capture.text(), "");
}

TEST(BuiltinRegistry, ReportsAFailedResolutionWithItsCandidates) {
  builtin_registry_t r(families, {}, 5);
  struct case_t {
    const char* name;
    // Fills a fresh args_t for each case, so the table itself owns no nodes and can be const.
    void (*args)(args_t&);
    const char* report;
  };
  const case_t cases[] = {
      {"join", [](args_t& a) { a.scalar(); },
       "a.4zk: 7: no appropriate function found for call: join( string )\n"
       "\tcandidates are:\n"
       "\t\tstring\njoin( string[] items );\n"
       "\t\tstring\njoin( string[] what, string delimiter );\n"},
      {"join", [](args_t& a) { a.array().array(); },
       "a.4zk: 7: no appropriate function found for call: join( string[], string[] )\n"
       "\tcandidates are:\n"
       "\t\tstring\njoin( string[] items );\n"
       "\t\tstring\njoin( string[] what, string delimiter );\n"},
      // empty is both kinds and matches no parameter; it shows as string.
      {"get", [](args_t& a) { a.nil(); },
       "a.4zk: 7: no appropriate function found for call: get( string )\n"
       "\tcandidates are:\n"
       "\t\tstring[]\nget( string s );\n"},
      {"get", [](args_t&) {},
       "a.4zk: 7: no appropriate function found for call: get()\n"
       "\tcandidates are:\n"
       "\t\tstring[]\nget( string s );\n"},
      {"zz_last", [](args_t& a) { a.scalar(); },
       "a.4zk: 7: no appropriate function found for call: zz_last( string )\n"
       "\tcandidates are:\n"
       "\t\tstring\nzz_last();\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.report);
    args_t args;
    c.args(args);
    // Made inside the loop so that each report is compared on its own, without the text of the
    // cases before it.
    scoped_diag_capture_t capture;
    EXPECT_EQ(r.resolve(c.name, args.v, "a.4zk", 7), nullptr);
    EXPECT_STREQ(capture.text(), c.report);
  }
}

TEST(BuiltinRegistry, PrintsTheApiListing) {
  builtin_registry_t r(families, {}, 5);
  // The listing follows the sorted order, not the table order. get shows its signature alone
  // because its description and that of its parameter are null; in the second join only delimiter
  // has a line of its own, as what has no description.
  EXPECT_EQ(capture_stream([](const builtin_registry_t& reg, FILE* f) { reg.print_api(f); }, r),
            "string\naa_first( string s );\n\tthe first one\n"
            "string[]\nget( string s );\n"
            "string\njoin( string[] items );\n\tjoins with blanks\n\titems\tthe items\n"
            "string\njoin( string[] what, string delimiter );\n\tjoins with a delimiter\n"
            "\tdelimiter\tbetween items\n"
            "string\nzz_last();\n\tthe last one\n");
}

TEST(BuiltinRegistry, HandsOnTheRunItWasGiven) {
  run_context_t run;
  builtin_registry_t r(families, &run, 5);
  EXPECT_EQ(r.run(), &run);
}

// Leaving out the third argument selects the default of 61, so the five records here trigger the
// abort. The check runs in the constructor, hence the whole construction stands inside the death
// test.
TEST(BuiltinRegistryDeathTest, RefusesAnIncompleteTable) {
  EXPECT_DEATH({ builtin_registry_t r(families, {}); },
               "zelkc: internal error: 5 built-in overloads registered, expected 61\n");
}

}  // namespace
}  // namespace zelkc
