// Tests of wildcard_mask_t: whole-text matching of '*', '?' and literal bytes.
#include "builtins/wildcard_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelkc {
namespace {

// Plain recursive whole-text matching, the meaning the chain walk must give.
bool reference_match(const char* p, const char* t) {
  if (*p == '\0') return *t == '\0';
  // The star either ends here, leaving the text as it is to the rest of the pattern, or takes one
  // byte and stays. For "*a" on "ba" the first choice fails at b, and the second moves to a and
  // succeeds. The NUL test keeps t inside the text.
  if (*p == '*') return reference_match(p + 1, t) || (*t != '\0' && reference_match(p, t + 1));
  // From here on the pattern needs a byte, so an exhausted text fails even against '?'.
  if (*t == '\0') return false;
  return (*p == '?' || *p == *t) && reference_match(p + 1, t + 1);
}

// Every text of up to max_length characters over alphabet.
std::vector<std::string> all_texts(const std::string& alphabet, size_t max_length) {
  std::vector<std::string> out{""};
  // Each round extends only the texts added by the round before, so out stays ordered by length
  // and its last element tells when to stop. With "ab" and 2 its size goes 1, 3, 7. The alphabet
  // must not be empty, or out would never grow.
  for (size_t from = 0; out.back().size() < max_length;) {
    const size_t to = out.size();
    for (size_t i = from; i < to; ++i) {
      for (char c : alphabet) out.push_back(out[i] + c);
    }
    from = to;
  }
  return out;
}

struct match_case_t {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(WildcardMask, MatchesWholeTexts) {
  const match_case_t cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything/at all", true},
      {"?", "", false},
      {"?", "x", true},
      {"?", "xy", false},
      {"a*b", "ab", true},
      {"a*b", "axxb", true},
      {"a*b", "a/b", true},
      {"a*b", "abx", false},
      {"a*b", "abab", true},
      {"a*b", "ba", false},
      {"*a*b*", "xxaYYbZZ", true},
      {"*a*b*", "xxbYYa", false},
      {"**", "", true},
      {"a**b", "ab", true},
      {"*.c", "main.c", true},
      {"*.c", "main.cpp", false},
      {"*.c", ".c", true},
      {"*.c", "c", false},
      {"*ab", "aab", true},
      {"*ab", "a", false},
      {"*abc", "ababc", true},
      {"*a?c", "abxabc", true},
      {"*a?c", "abxab", false},
      {"?*", "", false},
      {"*?", "z", true},
      {"a?c*", "abc", true},
      {"a?c*", "ac", false},
      {"abc", "ABC", false},
      {"*/old.bak", "src/old.bak", true},
      {"old.bak", "src/old.bak", false},
      {"*.*", "Makefile", false},
      {"*x*y*z", "xyzxyz", true},
  };
  for (const match_case_t& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.text);
    wildcard_mask_t mask;
    mask.compile(c.pattern);
    EXPECT_EQ(mask.match(c.text), c.matches);
  }
}

// Two letters are enough for partial matches that fail late and force a return to a star. Up to
// length 5 there are 63 texts and 1365 patterns, and each pair is compared with reference_match.
TEST(WildcardMask, AgreesWithPlainMatchingOnEverySmallCase) {
  const std::vector<std::string> texts = all_texts("ab", 5);
  for (const std::string& pattern : all_texts("ab*?", 5)) {
    wildcard_mask_t mask;
    mask.compile(pattern.c_str());
    for (const std::string& text : texts) {
      ASSERT_EQ(mask.match(text.c_str()), reference_match(pattern.c_str(), text.c_str()))
          << pattern << " vs " << text;
    }
  }
}

TEST(WildcardMask, FoldsCaseOnlyWhenAsked) {
  wildcard_mask_t folded;
  folded.compile("OLD*", true);
  EXPECT_TRUE(folded.match("old_stuff"));
  EXPECT_TRUE(folded.match("Old_Stuff"));
  wildcard_mask_t exact;
  exact.compile("OLD*");
  EXPECT_FALSE(exact.match("old_stuff"));
}

TEST(WildcardMask, UncompiledOrNullMatchesNothing) {
  wildcard_mask_t never;
  // An empty text is the sharpest probe here, since a mask compiled from "" would accept it.
  EXPECT_FALSE(never.match(""));
  wildcard_mask_t any;
  any.compile("*");
  EXPECT_FALSE(any.match(nullptr));
}

TEST(WildcardMask, RecompilingReplacesThePattern) {
  wildcard_mask_t mask;
  mask.compile("a*");
  mask.compile("b?");
  // "abc" fits the first pattern but not the second, so nodes left over from the first compile
  // would show here.
  EXPECT_FALSE(mask.match("abc"));
  EXPECT_TRUE(mask.match("bx"));
}

}  // namespace
}  // namespace zelkc
