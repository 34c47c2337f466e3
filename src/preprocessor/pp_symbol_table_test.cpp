// Tests of pp_symbol_table_t: definitions, include paths and the include path search.
#include "preprocessor/pp_symbol_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_paths.h"
#include "preprocessor/pp_test_support.h"

namespace zelkc {
namespace {

// Checks what a name clash returns and leaves behind, how include paths are stored, and which file
// a search picks. The first two tests touch no files. The search test builds its files in a
// temporary folder that becomes the working directory, so its include paths can be relative.
TEST(PpSymbolTable, KeepsTheFirstDefinitionOfAName) {
  pp_symbol_table_t t;
  EXPECT_EQ(t.define("A", "1", "<label>", 0), nullptr);
  EXPECT_EQ(t.define("B", nullptr, "b.4zk", 7), nullptr);
  const pp_symbol_t* existing = t.define("A", "2", "a.4zk", 3);
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(existing->source_label, "<label>");
  EXPECT_EQ(existing->line, 0u);
  EXPECT_STREQ(t.lookup("A"), "1");
  EXPECT_STREQ(t.lookup("B"), "");
  EXPECT_EQ(t.lookup("C"), nullptr);
  t.remove("A");
  // C was never defined, so this removal must leave B alone.
  t.remove("C");
  EXPECT_EQ(t.lookup("A"), nullptr);
  EXPECT_STREQ(t.lookup("B"), "");
}

TEST(PpSymbolTable, AppendsASeparatorToIncludePathsWithoutOne) {
  pp_symbol_table_t t;
  for (const char* path : {"", "inc", "inc/", "win\\", "/"}) t.add_include_path(path);
  // Five paths go in and four are stored, as the empty one is dropped.
  ASSERT_EQ(t.include_paths().count(), 4u);
  EXPECT_EQ(std::string(t.include_paths()[0].c_str()), "inc" + test::sep());
  EXPECT_EQ(t.include_paths()[1], "inc/");
  EXPECT_EQ(t.include_paths()[2], "win\\");
  EXPECT_EQ(t.include_paths()[3], "/");
}

TEST(PpSymbolTable, FindsTheFirstReadableFileInPathOrder) {
  pp_temp_dir_t dir;
  dir.make_dir("one/x.4zk");  // a directory does not count as found
  dir.write("two/x.4zk", "");
  dir.write("three/x.4zk", "");
  pp_symbol_table_t t;
  // The search must pass none, which was not created, and one, where x.4zk is a directory, then
  // stop at two.
  t.add_include_path("none");
  t.add_include_path("one");
  t.add_include_path("two");
  t.add_include_path("three");
  string_t full;
  EXPECT_TRUE(t.find_in_include_paths("x.4zk", full));
  EXPECT_EQ(std::string(full.c_str()), "two" + test::sep() + "x.4zk");
  EXPECT_FALSE(t.find_in_include_paths("y.4zk", full));
}

}  // namespace
}  // namespace zelkc
