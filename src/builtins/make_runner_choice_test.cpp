// The runner choice as a script meets it through make_build_node, played through the fake
// platform's version answers: the NT family (and POSIX) run every command through the
// interpreter; any other answer prints the Win9X warning once per run, at the first command
// that runs, and starts programs without the interpreter, in both the sequential and the
// scheduled build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/families.h"
#include "builtins/make_test_util.h"
#include "core/diag.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

using testing_support::call_builtin;
using strings_t = std::vector<std::string>;

constexpr const char* win9x_warning =
    "Zelk4: Win9X family detected. Zelk4 designed for more powerful platforms\n";

class MakeRunnerChoiceTest : public ::testing::TestWithParam<unsigned> {
 protected:
  MakeRunnerChoiceTest() : override_(fake_) {}
  void SetUp() override { jobs(GetParam()); }

  static void jobs(unsigned n) { test::current_run().build.jobs = n; }
  void define(const std::string& node, strings_t deps, strings_t cmds) {
    EXPECT_EQ(call_builtin(make_functions(), "make_define_node", {node, deps, cmds}).text, "");
  }
  std::string build(const std::string& node) {
    scoped_diag_capture_t capture;
    ::testing::internal::CaptureStdout();
    std::string result = call_builtin(make_functions(), "make_build_node", {node}).text;
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = capture.text();
    return result;
  }
  // The echo of the commands, as the build in use prints them.
  std::string echo(const strings_t& commands) const {
    std::string text;
    for (size_t i = 0; i < commands.size(); ++i) {
      if (GetParam() != 0)
        text += "[" + std::to_string(i + 1) + "/" + std::to_string(commands.size()) + "] ";
      text += commands[i] + "\n";
    }
    return text;
  }

  fake_platform_t fake_;
  scoped_platform_override_t override_;
  std::string out_, err_;
};

TEST_P(MakeRunnerChoiceTest, NtAndPosixRunEveryCommandThroughTheInterpreter) {
  for (os_family_t family : {os_family_t::windows_nt, os_family_t::posix}) {
    test::fresh_run();
    jobs(GetParam());
    fake_.clear_commands();
    fake_.set_os_family(family);
    define("a.o", {}, {"cc -c a.c", "echo built > log"});
    EXPECT_EQ(build("a.o"), "");
    EXPECT_EQ(fake_.commands_run(), (strings_t{"cc -c a.c", "echo built > log"}));
    EXPECT_TRUE(fake_.programs_run().empty());
    EXPECT_EQ(out_, echo({"cc -c a.c", "echo built > log"}));
    EXPECT_EQ(err_, "");
  }
}

TEST_P(MakeRunnerChoiceTest, OtherAnswerWarnsOnceAtTheFirstCommandAndStartsProgramsDirectly) {
  fake_.set_os_family(os_family_t::windows_other);
  fake_.add_file("up.o");
  define("up.o", {}, {"cc -c up.c"});
  // Nothing runs, so nothing is chosen yet.
  EXPECT_EQ(build("up.o"), "");
  EXPECT_EQ(err_, "");
  define("a.o", {}, {"cc -c a.c", "echo built > log", "sort < in"});
  EXPECT_EQ(build("a.o"), "");
  EXPECT_EQ(fake_.programs_run(), strings_t{"cc: cc -c a.c"});
  EXPECT_EQ(fake_.commands_run(), (strings_t{"echo built > log", "sort < in"}));
  EXPECT_EQ(out_, echo({"cc -c a.c", "echo built > log", "sort < in"}));
  EXPECT_EQ(err_, win9x_warning);
  // The choice holds for the rest of the run, whatever the platform would answer now.
  fake_.set_os_family(os_family_t::windows_nt);
  define("b.o", {}, {"  link  b.o"});
  EXPECT_EQ(build("b.o"), "");
  EXPECT_EQ(fake_.programs_run(), (strings_t{"cc: cc -c a.c", "link: link  b.o"}));
  EXPECT_EQ(err_, "");
  // A new run asks again.
  test::fresh_run();
  jobs(GetParam());
  fake_.set_os_family(os_family_t::windows_other);
  define("c.o", {}, {"cc -c c.c"});
  EXPECT_EQ(build("c.o"), "");
  EXPECT_EQ(err_, win9x_warning);
}

TEST_P(MakeRunnerChoiceTest, DirectRunnerRunsNothingForWhiteSpaceAndTheBuildFails) {
  fake_.set_os_family(os_family_t::windows_other);
  fake_.add_file("a.c");
  define("a.o", {"a.c"}, {" \t", "cc -c a.c"});
  EXPECT_EQ(build("a.o"), "build failed");
  EXPECT_TRUE(fake_.commands_run().empty());
  EXPECT_TRUE(fake_.programs_run().empty());
  EXPECT_EQ(err_, std::string(win9x_warning) +
                      "WARNING: \" \t\": return code -1\n"
                      "make_build_node: a.o: build failed\n");
}

INSTANTIATE_TEST_SUITE_P(SequentialAndScheduled, MakeRunnerChoiceTest, ::testing::Values(0u, 2u));

}  // namespace
}  // namespace zelkc
