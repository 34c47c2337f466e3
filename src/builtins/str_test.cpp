// Tests of the str_ built-ins called through their records: escapes, splits, arrays, and the
// list overloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/families.h"
#include "platform/test_paths.h"
#include "builtins/builtin_test_util.h"

namespace zelkc {
namespace {

using test::call;
using list_t = std::vector<std::string>;

// Calls the built-in through its record, so the name lookup and the choice between the text and
// list forms are tested along with the encoder.
TEST(StrEscapeEncode, EncodesEveryByteClass) {
  struct case_t {
    std::string in;
    std::string out;
  };
  // The \a, \f and \v row pins down that only \b, \t, \n and \r have short forms: C has short
  // escapes for those three as well, yet they must come out as \x07, \x0c and \x0b. The rows with
  // \x7f and the high bytes must come back unchanged.
  const case_t cases[] = {
      {"a\"\\", "a\\\"\\\\"},
      {"\x01", "\\x01"},
      {"\b\t\n\r", "\\b\\t\\n\\r"},
      {"\a\f\v\x1b\x1f", "\\x07\\x0c\\x0b\\x1b\\x1f"},
      {"' ~\x7f", "' ~\x7f"},
      {"\x80\xff\xe9", "\x80\xff\xe9"},
      {"", ""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(call(str_functions(), "str_escape_encode", {c.in}).text, c.out);
  }
  // The inner braces make one argument that is a list, which selects the list overload. The empty
  // middle item must survive.
  EXPECT_EQ(call(str_functions(), "str_escape_encode", {{"a\n", "", "\"q\""}}).list,
            (list_t{"a\\n", "", "\\\"q\\\""}));
}

TEST(StrSplit, DropsEmptyPieces) {
  struct case_t {
    const char* src;
    const char* separators;
    list_t pieces;
  };
  // The order and repetition of separators must not matter, hence " \t \t". An empty separator set
  // leaves "a b" whole, yet an empty source gives no piece at all.
  const case_t cases[] = {
      {"a,b;;c", ",;", {"a", "b", "c"}},
      {",,,", ",", {}},
      {",,a,,", ",", {"a"}},
      {"", ",", {}},
      {"a b", "", {"a b"}},
      {"", "", {}},
      {"one  two\tthree", " \t \t", {"one", "two", "three"}},
      {"x", "y", {"x"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " / " + c.separators);
    EXPECT_EQ(call(str_functions(), "str_split", {c.src, c.separators}).list, c.pieces);
  }
}

TEST(StrArrays, JoinPickAndErase) {
  // The reference may bind to the returned span itself: that temporary then lives as long as f
  // does.
  const auto& f = str_functions();
  EXPECT_EQ(call(f, "str_array_to_str", {{"a", "b", "c"}}).text, "a b c");
  EXPECT_EQ(call(f, "str_array_to_str", {{"a", "b", "c"}, ", "}).text, "a, b, c");
  EXPECT_EQ(call(f, "str_array_to_str", {{"a", "b"}, ""}).text, "ab");
  // One argument that is an empty list, not a call without arguments.
  EXPECT_EQ(call(f, "str_array_to_str", {{}}).text, "");
  EXPECT_EQ(call(f, "str_array_to_str", {{"only"}, "-"}).text, "only");
  EXPECT_EQ(call(f, "str_array_first", {{"a", "b"}}).text, "a");
  EXPECT_EQ(call(f, "str_array_last", {{"a", "b"}}).text, "b");
  EXPECT_EQ(call(f, "str_array_first", {{}}).text, "");
  EXPECT_EQ(call(f, "str_array_last", {{}}).text, "");
  EXPECT_EQ(call(f, "str_array_erase_first", {{"a", "b", "c"}}).list, (list_t{"b", "c"}));
  EXPECT_EQ(call(f, "str_array_erase_last", {{"a", "b", "c"}}).list, (list_t{"a", "b"}));
  EXPECT_EQ(call(f, "str_array_erase_last", {{"a"}}).list, list_t{});
  EXPECT_EQ(call(f, "str_array_erase_first", {{}}).list, list_t{});
}

TEST(StrPaths, ListOverloadsApplyToEveryItem) {
  const auto& f = str_functions();
  // Items already ending in either slash are expected back as they were, even where the platform
  // would write the other one.
  EXPECT_EQ(call(f, "str_check_ending_slash", {{"", "a", "b/", "c\\"}}).list,
            (list_t{test::sep(), "a" + test::sep(), "b/", "c\\"}));
  EXPECT_EQ(call(f, "str_correct_path_separators", {{"a\\b", "c/d\\"}}).list,
            test::n({"a/b", "c/d/"}));
  EXPECT_EQ(call(f, "str_extract_file_path", {"C:\\src\\main.cpp"}).text, "C:\\src");
}

}  // namespace
}  // namespace zelkc
