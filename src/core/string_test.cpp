// Tests of string_t: the capacity rule, growth, assignment, cutting and byte-order comparison.
#include "core/string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelkc {
namespace {

// Builds strings, changes them and compares text, length and capacity with worked values. Capacity
// is compared as an exact number because callers depend on it: the pooled append_copy of
// string_list_t reuses a buffer only when its capacity equals capacity_for(length + 1). Several
// tests hand a string its own text, where the source lies in the very buffer being changed. The
// last two tests use helper threads to check that recycled short buffers are not shared and do not
// pile up.
TEST(String, CapacityFollowsTheRoundingSteps) {
  struct case_t {
    uint32_t length;
    uint32_t capacity;
  };
  // The bytes needed are the length plus one for the NUL. Length 63 needs 64 and gets 64, and 64
  // needs 65 and gets 128. Length 1023 needs exactly 1024 yet gets 10240, so that step begins one
  // byte earlier than the others; 10239 needs 10240 and still gets 10240.
  const case_t cases[] = {
      {0, 64},      {1, 64},       {63, 64},       {64, 128},      {127, 128},
      {1022, 1024}, {1023, 10240}, {10239, 10240}, {10240, 20480}, {20479, 20480},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    string_t s(text.c_str());
    EXPECT_EQ(s.length(), c.length);
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_EQ(s.view(), text);
    string_t assigned;
    assigned.assign(text.c_str());
    EXPECT_EQ(assigned.capacity(), c.capacity);
  }
  EXPECT_EQ(string_t().capacity(), 64u);
  EXPECT_STREQ(string_t().text(), "");
}

TEST(String, AssignAllocatesTheRoundedCapacityEvenWhenTheOldBufferIsLargeEnough) {
  string_t s(std::string(2000, 'a').c_str());
  ASSERT_EQ(s.capacity(), 10240u);
  // assign sizes the buffer by the new text alone, so "ab" takes the string from 10240 bytes back
  // to 64.
  s.assign("ab");
  EXPECT_EQ(s.capacity(), 64u);
  EXPECT_STREQ(s.text(), "ab");

  const string_t big(std::string(1500, 'b').c_str());
  s = big;
  EXPECT_EQ(s.capacity(), 10240u);
  EXPECT_EQ(s.length(), 1500u);
}

TEST(String, CopyKeepsTheSourceCapacity) {
  string_t s("abc");
  // 3 + 100 characters and the NUL need 104 bytes, hence 128. Cut to "ab", the text alone would
  // call for 64, so a copy with 128 shows that the source's capacity is taken over, not worked out
  // again.
  s.append(std::string(100, 'x').c_str());
  s.assign_part("abc", 0, 2);  // keeps the 128-byte buffer
  ASSERT_EQ(s.capacity(), 128u);
  const string_t copy(s);
  EXPECT_EQ(copy.capacity(), 128u);
  EXPECT_STREQ(copy.text(), "ab");
}

TEST(String, AppendGrowsOnlyWhenTheNulNoLongerFits) {
  struct case_t {
    uint32_t start_length;
    uint32_t appended;
    uint32_t capacity;
  };
  // Growth is decided by what fits, not by the rule for new strings: 1000 + 23 characters and the
  // NUL fill 1024 bytes exactly and stay there, although a string built with 1023 characters gets
  // 10240.
  const case_t cases[] = {
      {62, 1, 64}, {63, 1, 128}, {0, 63, 64}, {0, 64, 128}, {1000, 23, 1024}, {1000, 24, 10240},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_length << " + " << c.appended);
    const std::string start(c.start_length, 'a');
    const std::string tail(c.appended, 'b');
    string_t by_text(start.c_str());
    by_text.append(tail.c_str());
    EXPECT_EQ(by_text.capacity(), c.capacity);
    EXPECT_EQ(by_text.view(), start + tail);

    // Appending one character at a time must end at the same capacity as one append: for 0 + 64,
    // the first 63 fit in 64 bytes with the NUL and the last one forces 128.
    string_t by_char(start.c_str());
    for (char ch : tail) by_char.append(ch);
    EXPECT_EQ(by_char.capacity(), c.capacity);
    EXPECT_EQ(by_char.view(), start + tail);
  }
}

TEST(String, AppendingAStringToItselfDoublesIt) {
  string_t s(std::string(40, 'q').c_str());
  // 80 characters and the NUL no longer fit in 64 bytes, so the buffer is replaced while it is
  // also the source; the old one must stay readable until its text is copied.
  s.append(s);
  EXPECT_EQ(s.view(), std::string(80, 'q'));
  EXPECT_EQ(s.capacity(), 128u);
}

TEST(String, AssignOfATextInsideItsOwnBufferCopiesItWhole) {
  string_t s("0123456789");
  // The source starts three bytes into the string's own buffer, so it must be read before that
  // buffer is overwritten or released.
  s.assign(s.text() + 3);
  EXPECT_STREQ(s.text(), "3456789");
  EXPECT_EQ(s.length(), 7u);
  EXPECT_EQ(s.capacity(), 64u);
}

TEST(String, SelfAssignLeavesTheStringUnchanged) {
  string_t s("abcdef");
  // 106 characters need 107 bytes, which the rule rounds to the 128 already held, so the capacity
  // must not change whichever way the self-assignment is carried out.
  s.append(std::string(100, 'z').c_str());
  const uint32_t capacity = s.capacity();
  const std::string before(s.view());
  s = s;
  s.assign(s.text());
  s.assign(s);
  EXPECT_EQ(s.view(), before);
  EXPECT_EQ(s.capacity(), capacity);
}

TEST(String, AssignPartCopiesTheRangeAndKeepsTheBufferWhenItFits) {
  string_t s("abcdefgh");
  s.assign_part(s, 2, 3);  // a range of its own text
  EXPECT_STREQ(s.text(), "cde");
  EXPECT_EQ(s.length(), 3u);
  EXPECT_EQ(s.capacity(), 64u);

  s.assign_part("xyz", 0, 0);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.capacity(), 64u);

  // 64 characters need 65 bytes, one more than the present buffer has; 63 would still have fitted.
  const std::string long_text(200, 'L');
  s.assign_part(long_text.c_str(), 10, 64);  // count >= capacity: a new buffer
  EXPECT_EQ(s.view(), std::string(64, 'L'));
  EXPECT_EQ(s.capacity(), 128u);
}

// Short ranges are moved in a few overlapping words: every length around the word sizes, from
// anywhere in the string's own text (ahead of where it goes, so the ranges overlap) and from
// another text, comes out whole.
TEST(String, AssignPartOfEveryShortLengthCopiesExactlyTheRange) {
  // All 46 characters differ, so a shifted, missing or doubled byte shows up in the comparison.
  // Offset 0 also copies a range onto itself.
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  for (uint32_t count = 1; count <= 40; ++count) {
    for (uint32_t offset = 0; offset + count <= text.size(); ++offset) {
      string_t own(text.c_str());
      own.assign_part(own, offset, count);
      ASSERT_EQ(own.view(), text.substr(offset, count)) << offset << " " << count;
      ASSERT_EQ(own.capacity(), 64u);
      string_t other("x");
      other.assign_part(text.c_str(), offset, count);
      ASSERT_EQ(other.view(), text.substr(offset, count)) << offset << " " << count;
    }
  }
}

TEST(String, StoringNulCutsTheString) {
  string_t s("abcdef");
  s.set_at(1, 'X');
  EXPECT_STREQ(s.text(), "aXcdef");
  EXPECT_EQ(s.length(), 6u);
  s.set_at(3, '\0');
  EXPECT_STREQ(s.text(), "aXc");
  EXPECT_EQ(s.length(), 3u);
  // This shows that the length was cut along with the text: had it stayed 6, the new character
  // would land behind the NUL and the text would still read "aXc".
  s.append("!");
  EXPECT_STREQ(s.text(), "aXc!");
}

TEST(String, CompareOrdersUnsignedBytesAndPutsPrefixesFirst) {
  struct case_t {
    const char* a;
    const char* b;
    int expected;
  };
  // 0xE9 is 233 as an unsigned byte and sorts after 'z' (122); as a signed char it would be
  // negative and sort first. The pair 0x7F and 0x80 checks the same border. Results are exactly
  // -1, 0 or 1, not just a sign.
  const case_t cases[] = {
      {"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "abcd", -1}, {"abcd", "abc", 1},
      {"abc", "abc", 0},  {"", "a", -1},     {"a", "", 1},        {"", "", 0},
      {"\xE9", "z", 1},   {"z", "\xE9", -1}, {"Z", "a", -1},      {"a\x7F", "a\x80", -1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    const string_t a(c.a), b(c.b);
    EXPECT_EQ(a.compare(b), c.expected);
    EXPECT_EQ(a.compare(c.b), c.expected);
    EXPECT_EQ(string_t::less(a, b), c.expected < 0);
  }
  const string_t s("same");
  EXPECT_EQ(s.compare(s.text()), 0);
}

TEST(String, ToLowerChangesOnlyAsciiLettersInTheCLocale) {
  string_t s("AbC-Z\xC9");
  // 0xC9 is a capital letter in Latin-1, so it would change if the conversion went beyond A to Z.
  s.to_lower();
  EXPECT_STREQ(s.text(), "abc-z\xC9");
}

TEST(String, MovedFromStringIsAValidEmptyString) {
  string_t a("moved text");
  string_t b(std::move(a));
  EXPECT_STREQ(b.text(), "moved text");
  EXPECT_STREQ(a.text(), "");  // NOLINT(bugprone-use-after-move): the state is defined
  a.append("again");
  EXPECT_STREQ(a.text(), "again");
  // Here the target already holds a text, which the move has to replace, and the source is a
  // string used again after an earlier move.
  b = std::move(a);
  EXPECT_STREQ(b.text(), "again");
}

}  // namespace
// Short buffers are kept per thread: a string may be made on one thread and dropped on
// another, and every buffer handed out again must be one nobody else holds.
TEST(String, StringsMadeOnOneThreadAndDroppedOnAnotherKeepTheirTexts) {
  // Lengths run from 1 to 100, so both 64- and 128-byte buffers are used. The letter depends on i
  // and round, so a buffer held by two strings shows a wrong letter or length.
  auto text = [](int i, int round) {
    return std::string(static_cast<size_t>(i % 100) + 1, static_cast<char>('a' + (i + round) % 26));
  };
  std::vector<std::unique_ptr<string_t>> made;
  for (int round = 0; round < 4; ++round) {
    std::vector<std::unique_ptr<string_t>> theirs;
    std::thread helper([&] {
      for (int i = 0; i < 3000; ++i) theirs.push_back(std::make_unique<string_t>(text(i, round)));
      made.clear();  // the main thread's, from the round before
    });
    // The join comes before this thread touches theirs or made again, so the vectors need no lock.
    helper.join();
    std::vector<std::unique_ptr<string_t>> mine;
    for (int i = 0; i < 3000; ++i) mine.push_back(std::make_unique<string_t>(text(i, round + 7)));
    for (int i = 0; i < 3000; ++i) {
      // Checked only after mine is filled, so that a buffer handed out twice would already have
      // been overwritten.
      ASSERT_EQ(theirs[static_cast<size_t>(i)]->view(), text(i, round)) << i;
      ASSERT_EQ(mine[static_cast<size_t>(i)]->view(), text(i, round + 7)) << i;
    }
    theirs.clear();  // the helper's, dropped here
    made = std::move(mine);
  }
}

// Helper threads come and go (every analysis, every up-to-date check starts some): the
// buffers an ended thread held serve the next ones, and the blocks stop growing.
TEST(String, ThreadsThatComeAndGoReuseTheSameBlocks) {
  auto busy_thread = [] {
    std::thread helper([] {
      std::vector<std::unique_ptr<string_t>> held;
      // All 2000 strings are alive at once, so each needs its own buffer; they are dropped before
      // the helper ends.
      for (int i = 0; i < 2000; ++i) held.push_back(std::make_unique<string_t>("some/file/name.h"));
    });
    helper.join();
  };
  busy_thread();
  // The count after one thread is the baseline, as it already covers the demand of a single
  // helper. The later helpers run one after another and should need at most one block more.
  size_t after_one = string_buffer_blocks();
  if (after_one == 0) GTEST_SKIP() << "every buffer is malloc's in this build";
  for (int round = 0; round < 50; ++round) busy_thread();
  EXPECT_LE(string_buffer_blocks(), after_one + 1);
}

}  // namespace zelkc
