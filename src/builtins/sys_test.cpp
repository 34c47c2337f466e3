// Tests of the sys_ and utime_ built-ins over fake_platform_t, called through their records,
// and of the command runner's stop rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "builtins/builtin_test_util.h"
#include "builtins/command_runner.h"
#include "builtins/families.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

using test::call;

// Puts a fake file system, environment and command runner behind platform() for each test. The
// member order matters: the override is built from fake_ and, being declared after it, is
// destroyed first, so it never refers to a dead object.
class SysTest : public ::testing::Test {
 protected:
  fake_platform_t fake_;
  scoped_platform_override_t use_fake_{fake_};
};

TEST_F(SysTest, ReadsEnvironment) {
  fake_.set_env("HOME_DIR", "/home/me");
  fake_.set_env("BLANK", "");
  EXPECT_EQ(call(sys_functions(), "sys_get_env", {"HOME_DIR"}).text, "/home/me");
  // Both names must look the same to a script, and neither may print a message.
  for (const char* name : {"BLANK", "UNSET"}) {
    test::outcome_t r = call(sys_functions(), "sys_get_env", {name});
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.err, "");
  }
}

// These two built-ins report through their result alone, so the error output is checked to be
// empty after each failure on a missing file. The relative "a.txt" is the fake's /work/a.txt,
// which shows that names are resolved against its working directory.
TEST_F(SysTest, RemoveAndExistsReportInTheResult) {
  fake_.add_file("a.txt", "x");
  fake_.add_dir("d");
  EXPECT_EQ(call(sys_functions(), "sys_exists", {"a.txt"}).text, "");
  EXPECT_EQ(call(sys_functions(), "sys_exists", {"d"}).text, "");
  EXPECT_EQ(call(sys_functions(), "sys_remove", {"a.txt"}).text, "");
  EXPECT_FALSE(fake_.exists("/work/a.txt"));
  test::outcome_t gone = call(sys_functions(), "sys_exists", {"a.txt"});
  EXPECT_EQ(gone.text, "sys_exists( \"a.txt\" ): No such file or directory");
  EXPECT_EQ(gone.err, "");
  test::outcome_t again = call(sys_functions(), "sys_remove", {"a.txt"});
  EXPECT_EQ(again.text, "sys_remove: cannot remove 'a.txt': No such file or directory");
  EXPECT_EQ(again.err, "");
  // The directory still exists, so this error comes from the removal itself: sys_remove is for
  // files only.
  EXPECT_EQ(call(sys_functions(), "sys_remove", {"d"}).text,
            "sys_remove: cannot remove 'd': Is a directory");
}

TEST_F(SysTest, SizesAndTimesAreSixtyFourBit) {
  // The modification time is larger than 2147483647, the top of a signed 32-bit count, so it would
  // come out wrong if it were narrowed to one on the way. The 5 nanoseconds must not show in the
  // text.
  fake_.add_file("big", std::string(70000, 'z'), file_time_t{4102444800, 5});
  EXPECT_EQ(call(sys_functions(), "sys_get_file_size", {"big"}).text, "70000");
  EXPECT_EQ(call(sys_functions(), "sys_get_file_mtime", {"big"}).text, "utime:4102444800");
  // The four query built-ins share one failure form: an empty result, and a diag line made of the
  // built-in's name, the file and the reason. Looping over the names keeps them alike.
  for (const char* f :
       {"sys_get_file_size", "sys_get_file_atime", "sys_get_file_ctime", "sys_get_file_mtime"}) {
    SCOPED_TRACE(f);
    test::outcome_t r = call(sys_functions(), f, {"missing"});
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.err, std::string(f) + ": missing: No such file or directory\n");
  }
}

TEST_F(SysTest, ChangesModificationTimeOnly) {
  fake_.add_file("f", "", file_time_t{100, 0});
  // The access time gets a fraction of 123 nanoseconds so that the test can see whether it is lost
  // when the modification time is rewritten.
  fake_.set_times("f", file_time_t{50, 123}, file_time_t{100, 0});
  EXPECT_EQ(call(sys_functions(), "sys_change_file_mtime", {"f", "utime:4102444800"}).text, "");
  EXPECT_EQ(fake_.mtime("f"), (file_time_t{4102444800, 0}));
  EXPECT_EQ(call(sys_functions(), "sys_get_file_atime", {"f"}).text, "utime:50");
  file_info_t info;
  // Read straight from the fake, because sys_get_file_atime shows whole seconds and would print
  // "utime:50" even if the fraction were gone.
  ASSERT_EQ(fake_.stat("f", info), 0);
  EXPECT_EQ(info.atime, (file_time_t{50, 123}));
  EXPECT_EQ(call(sys_functions(), "sys_get_file_mtime", {"f"}).text, "utime:4102444800");

  // A bare number is refused: the text needs its "utime:" prefix. The message quotes the text, not
  // the file, since parsing fails before the file is looked at.
  test::outcome_t bare = call(sys_functions(), "sys_change_file_mtime", {"f", "12345"});
  EXPECT_EQ(bare.text, "invalid mtime");
  EXPECT_EQ(bare.err, "sys_change_file_mtime: unable to parse: 12345\n");
  // The time is valid here, so the call gets as far as stat and fails there with a different
  // result text.
  test::outcome_t missing = call(sys_functions(), "sys_change_file_mtime", {"nope", "utime:1"});
  EXPECT_EQ(missing.text, "unable to get file atime");
  EXPECT_EQ(missing.err, "sys_change_file_mtime: nope: No such file or directory\n");
}

TEST_F(SysTest, TouchCreatesOrRefreshesWithoutChangingContents) {
  fake_.add_file("old", "keep me", file_time_t{10, 0});
  // Sets the fake's clock, so the time that touch writes can be compared exactly.
  fake_.set_now(file_time_t{2000000000, 0});
  EXPECT_EQ(call(sys_functions(), "sys_file_touch", {"old"}).text, "");
  EXPECT_EQ(fake_.contents("old"), "keep me");
  EXPECT_EQ(fake_.mtime("old"), (file_time_t{2000000000, 0}));
  EXPECT_EQ(call(sys_functions(), "sys_file_touch", {"new"}).text, "");
  EXPECT_TRUE(fake_.exists("/work/new"));
  EXPECT_EQ(fake_.contents("new"), "");
  // The missing parent makes stat answer ENOENT just as for "new" above, so touch is tried too;
  // the error seen here is the one it returns.
  test::outcome_t r = call(sys_functions(), "sys_file_touch", {"no/such/dir/f"});
  EXPECT_EQ(r.text, "No such file or directory");
  EXPECT_EQ(r.err, "sys_file_touch: no/such/dir/f: No such file or directory\n");
}

// Each step depends on the one before: the directory is read, changed and read again, which shows
// that the change lasts across calls. The failed change at the end must give its reason both in
// the result and in the error output.
TEST_F(SysTest, WorkingDirectory) {
  fake_.add_dir("/tmp/place");
  EXPECT_EQ(call(sys_functions(), "sys_get_cwd", {}).text, "/work");
  EXPECT_EQ(call(sys_functions(), "sys_change_cwd", {"/tmp/place"}).text, "");
  EXPECT_EQ(call(sys_functions(), "sys_get_cwd", {}).text, "/tmp/place");
  test::outcome_t r = call(sys_functions(), "sys_change_cwd", {"missing"});
  EXPECT_EQ(r.text, "No such file or directory");
  EXPECT_EQ(r.err, "sys_change_cwd: missing: No such file or directory\n");
}

TEST_F(SysTest, RunReturnsStatusAsText) {
  fake_.set_exit_code("false", 1);
  // A negative status must keep its sign in the text.
  fake_.set_exit_code("nothing", -1);
  EXPECT_EQ(call(sys_functions(), "sys_run", {"true"}).text, "0");
  EXPECT_EQ(call(sys_functions(), "sys_run", {"false"}).text, "1");
  EXPECT_EQ(call(sys_functions(), "sys_run", {"nothing"}).text, "-1");
  // Each command must have reached the platform once, in call order and with its text unchanged.
  // "true" has no exit code set in the fake and so shows its default of 0.
  EXPECT_EQ(fake_.commands_run(), (std::vector<std::string>{"true", "false", "nothing"}));
}

TEST(CommandRunnerDeathTest, InterruptedCommandEndsTheRun) {
  // In this style GoogleTest runs the death test in a freshly started copy of the test program
  // instead of going on from a fork, which is the more robust choice when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process must end with the same code as the interrupted command, so whoever started the
  // script sees that status.
  EXPECT_EXIT(stop_if_interrupted(test::current_run(), 130), ::testing::ExitedWithCode(130), "");
  EXPECT_EXIT(stop_if_interrupted(test::current_run(), 131), ::testing::ExitedWithCode(131), "");
  // These calls run in the test process itself, so they must return: if one ended the run, the
  // whole test program would stop here. An ordinary failure such as 1, a negative status and even
  // 143 leave the run going.
  stop_if_interrupted(test::current_run(), 0);
  stop_if_interrupted(test::current_run(), 1);
  stop_if_interrupted(test::current_run(), 143);
  stop_if_interrupted(test::current_run(), -1);
}

TEST(UtimeIsLaterThan, ComparesSignedSeconds) {
  struct case_t {
    const char* t1;
    const char* t2;
    const char* result;
  };
  // Equal times are not later. The -1 rows would swap their answers if the seconds were compared
  // as unsigned. In the last row, blanks after the prefix, a plus sign and trailing text are all
  // accepted, so 7 is compared with 6.
  const case_t cases[] = {
      {"utime:6", "utime:5", "true"},    {"utime:5", "utime:5", ""},
      {"utime:5", "utime:6", ""},        {"utime:-1", "utime:0", ""},
      {"utime:0", "utime:-1", "true"},   {"utime:4102444800", "utime:2147483647", "true"},
      {"utime: 7x", "utime:+6", "true"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.t1) + " > " + c.t2);
    test::outcome_t r = call(utime_functions(), "utime_is_later_than", {c.t1, c.t2});
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(r.err, "");
  }
  // One unreadable side is enough to fail, whichever it is. The result is then the same empty text
  // as for "not later", so only the message tells the two cases apart.
  for (auto [t1, t2] : {std::pair{"6", "utime:5"}, std::pair{"utime:6", "5"}}) {
    test::outcome_t r = call(utime_functions(), "utime_is_later_than", {t1, t2});
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.err, std::string("utime_is_later_than: ") + t1 + ", " + t2 + ": unable to parse\n");
  }
}

// The expected texts are local times, so the time zone is fixed to UTC first; tzset makes the C
// library pick up the change.
TEST(UtimeToStr, UsesCtimeLayoutWithoutLineEnd) {
  static char utc[] = "TZ=UTC";  // putenv keeps the text itself
  ::putenv(utc);
  ::tzset();
  // A day below 10 is padded with a blank, which is why there are two spaces before the 3.
  EXPECT_EQ(call(utime_functions(), "utime_to_str", {"utime:1057235200"}).text,
            "Thu Jul  3 12:26:40 2003");
  EXPECT_EQ(call(utime_functions(), "utime_to_str", {"utime:4102444800"}).text,
            "Fri Jan  1 00:00:00 2100");
  // An empty argument leaves nothing between the two colons of the message.
  test::outcome_t bad = call(utime_functions(), "utime_to_str", {""});
  EXPECT_EQ(bad.text, "");
  EXPECT_EQ(bad.err, "utime_to_str: : unable to parse\n");
  // This number parses, being the largest int64_t, but its year is far too large for the int that
  // struct tm keeps it in. The message therefore says "convert", not "parse".
  test::outcome_t huge = call(utime_functions(), "utime_to_str", {"utime:9223372036854775807"});
  EXPECT_EQ(huge.text, "");
  EXPECT_EQ(huge.err, "utime_to_str: utime:9223372036854775807: unable to convert\n");
}

}  // namespace
}  // namespace zelkc
