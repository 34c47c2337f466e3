// Tests of the jobserver's MAKEFLAGS text and of its token pipe.
#include "platform/jobserver_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelkc {
namespace {

TEST(JobserverMakeflags, AddsOursAfterTheOptionsAndBeforeTheVariables) {
  struct case_t {
    const char* existing;
    const char* expected;
  };
  const case_t cases[] = {
      {nullptr, "-j4 --jobserver-auth=3,4"},
      {"", "-j4 --jobserver-auth=3,4"},
      {"s", "s -j4 --jobserver-auth=3,4"},
      {" -j8 --jobserver-auth=5,6", " -j8 --jobserver-auth=5,6 -j4 --jobserver-auth=3,4"},
      {"s -- X=1 Y=a\\ --\\ b", "s -j4 --jobserver-auth=3,4 -- X=1 Y=a\\ --\\ b"},
      {"-- X=1", "-j4 --jobserver-auth=3,4 -- X=1"},
      {" -- X=1", " -j4 --jobserver-auth=3,4 -- X=1"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.existing != nullptr ? c.existing : "(unset)");
    EXPECT_EQ(jobserver_makeflags(c.existing, 4, 3, 4), c.expected);
  }
}

TEST(Jobserver, HoldsItsTokensAndHandsThemOutWithoutWaiting) {
  jobserver_t js(3);
  ASSERT_TRUE(js.active());
  EXPECT_GE(js.read_fd(), 10);
  EXPECT_GE(js.write_fd(), 10);
  for (int fd : {js.read_fd(), js.write_fd(), js.poll_fd()}) {
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  // The commands' read end blocks; zelkc's own end does not.
  EXPECT_EQ(::fcntl(js.read_fd(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(js.try_take());
  EXPECT_TRUE(js.try_take());
  EXPECT_TRUE(js.try_take());
  EXPECT_FALSE(js.try_take());
  js.give_back();
  // A token that a command writes back is one zelkc can take, and the other way round.
  char token = 0;
  ASSERT_EQ(::read(js.read_fd(), &token, 1), 1);
  EXPECT_FALSE(js.try_take());
  ASSERT_EQ(::write(js.write_fd(), &token, 1), 1);
  EXPECT_TRUE(js.try_take());
}

TEST(Jobserver, InactiveWithoutATemporaryFolder) {
  const char* saved = std::getenv("TMPDIR");
  std::string keep = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", "/nonexistent-zelkc-folder", 1);
  jobserver_t js(3);
  if (saved != nullptr) {
    ::setenv("TMPDIR", keep.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(js.active());
  EXPECT_FALSE(js.try_take());
}

}  // namespace
}  // namespace zelkc
