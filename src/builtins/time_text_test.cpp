// Tests of the time text writer and reader.
#include "builtins/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zelkc {
namespace {

// Writer and reader are first checked apart, the writer against exact texts and the reader against
// a table of accepted and refused ones. The last test then chains them, feeding the writer's
// output back to the reader. Both ends of int64_t are covered because the lowest value has no
// positive counterpart and needs its own path in the reader.
TEST(TimeText, WritesSignedSeconds) {
  EXPECT_STREQ(format_time_text(0).c_str(), "utime:0");
  EXPECT_STREQ(format_time_text(-1).c_str(), "utime:-1");
  // Past 2038, where a 32-bit count would wrap.
  EXPECT_STREQ(format_time_text(4102444800).c_str(), "utime:4102444800");
  EXPECT_STREQ(format_time_text(std::numeric_limits<int64_t>::min()).c_str(),
               "utime:-9223372036854775808");
}

TEST(TimeText, ReadsLikeScanfDecimal) {
  struct case_t {
    const char* text;
    bool parses;
    int64_t seconds;
  };
  const case_t cases[] = {
      {"utime:42", true, 42},
      {"utime: 42", true, 42},
      {"utime:\t\n 42", true, 42},
      {"utime:42abc", true, 42},
      {"utime:+7", true, 7},
      {"utime:-3", true, -3},
      {"utime:007", true, 7},
      {"utime:4102444800", true, 4102444800},
      {"utime:9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"utime:-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"utime:9223372036854775808", false, 0},
      {"utime:-9223372036854775809", false, 0},
      {"utime:", false, 0},
      {"utime: ", false, 0},
      {"utime:x", false, 0},
      {"utime:- 3", false, 0},
      {"UTIME:42", false, 0},
      {"utime 42", false, 0},
      {" utime:42", false, 0},
      {"42", false, 0},
      {"", false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -99, so it shows whether a refused text left the output alone: after
    // "utime:x" it must still be -99, not 0 or a partly read number.
    int64_t seconds = -99;
    EXPECT_EQ(read_time_text(c.text, seconds), c.parses);
    EXPECT_EQ(seconds, c.parses ? c.seconds : -99);
  }
  int64_t seconds = 0;
  EXPECT_FALSE(read_time_text(nullptr, seconds));
}

TEST(TimeText, ReadsBackWhatItWrites) {
  for (int64_t s : {int64_t{0}, int64_t{-86400}, int64_t{1700000000}, int64_t{253402300799}}) {
    int64_t back = 0;
    // A failed read would leave back at 0, which equals the first value tried, so success is
    // asserted before the values are compared.
    ASSERT_TRUE(read_time_text(format_time_text(s).c_str(), back));
    EXPECT_EQ(back, s);
  }
}

}  // namespace
}  // namespace zelkc
