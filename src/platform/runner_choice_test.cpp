// Tests of the runner choice and the direct runner, played through the fake platform's
// version answers and its records of what ran.
#include "platform/runner_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diag.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

using strings_t = std::vector<std::string>;

// The whole text expected from the diagnostics, line feed included. The tests compare it exactly,
// so a repeated warning or any other output fails them.
constexpr const char* win9x_warning =
    "Zelk4: Win9X family detected. Zelk4 designed for more powerful platforms\n";

// Both families must hand the command text unchanged to the interpreter. Only the first command
// has a status set, so 3 and then 0 show that each result belongs to its own command.
TEST(RunnerChoice, InterpreterOnNtAndPosixWithoutWarning) {
  for (os_family_t family : {os_family_t::windows_nt, os_family_t::posix}) {
    fake_platform_t fake;
    fake.set_os_family(family);
    fake.set_exit_code("cc -c a.c", 3);
    runner_choice_t choice;
    scoped_diag_capture_t capture;
    EXPECT_EQ(choice.run(fake, "cc -c a.c"), 3);
    EXPECT_EQ(choice.run(fake, "echo hi > x"), 0);
    EXPECT_EQ(fake.commands_run(), (strings_t{"cc -c a.c", "echo hi > x"}));
    EXPECT_TRUE(fake.programs_run().empty());
    EXPECT_STREQ(capture.text(), "");
  }
}

TEST(RunnerChoice, OtherFamilyWarnsOnceAndRunsDirectly) {
  fake_platform_t fake;
  fake.set_os_family(os_family_t::windows_other);
  fake.set_exit_code("cc -c a.c", 3);
  runner_choice_t choice;
  scoped_diag_capture_t capture;
  EXPECT_EQ(choice.run(fake, "cc -c a.c"), 3);
  // The blanks in front are dropped before the program gets its command line, but the two blanks
  // after the program's name stay, as the record below shows.
  EXPECT_EQ(choice.run(fake, "  link  -o x a.o"), 0);
  // The choice holds for the rest of the run, whatever the platform would answer now.
  fake.set_os_family(os_family_t::windows_nt);
  EXPECT_EQ(choice.run(fake, "cc -c b.c"), 0);
  // Each record reads as the program, a colon and the command line, which repeats the program's
  // name as its first word.
  EXPECT_EQ(fake.programs_run(),
            (strings_t{"cc: cc -c a.c", "link: link  -o x a.o", "cc: cc -c b.c"}));
  EXPECT_TRUE(fake.commands_run().empty());
  EXPECT_STREQ(capture.text(), win9x_warning);
}

// The choice and its warning belong to the runner_choice_t object, not to the process or the
// platform: two runners on one platform warn once each.
TEST(RunnerChoice, ChoiceIsPerRunner) {
  fake_platform_t fake;
  fake.set_os_family(os_family_t::windows_other);
  scoped_diag_capture_t capture;
  runner_choice_t first;
  runner_choice_t second;
  EXPECT_EQ(first.run(fake, "a"), 0);
  EXPECT_EQ(second.run(fake, "b"), 0);
  EXPECT_EQ(capture.text(), std::string(win9x_warning) + win9x_warning);
}

TEST(DirectRunner, InterpreterForItsOwnCommandsAndRedirections) {
  struct case_t {
    const char* command;
    const char* shell;    // what run_shell got, or nullptr
    const char* program;  // what run_program got, or nullptr
  };
  const case_t cases[] = {
      {"gcc -c a.c", nullptr, "gcc: gcc -c a.c"},
      {" \t gcc\t-c  a.c ", nullptr, "gcc: gcc\t-c  a.c "},
      {"gcc", nullptr, "gcc: gcc"},
      {"echo hi", "echo hi", nullptr},
      {"  del a.o", "  del a.o", nullptr},
      {"mkdir out", "mkdir out", nullptr},
      {"rd /s out", "rd /s out", nullptr},
      {"Echo hi", nullptr, "Echo: Echo hi"},  // the names compare exactly
      {"echoes hi", nullptr, "echoes: echoes hi"},
      {"gcc -E a.c > a.i", "gcc -E a.c > a.i", nullptr},
      {"sort < in", "sort < in", nullptr},
      {"gen | sort", "gen | sort", nullptr},
      {"a>b", nullptr, "a>b: a>b"},  // only the arguments are looked at
  };
  // A fresh platform for each case keeps the records of one command from reaching the next.
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.command);
    fake_platform_t fake;
    EXPECT_EQ(run_direct(fake, c.command), 0);
    // Both records are checked in each case, so a command that went both ways, or neither, would
    // fail.
    EXPECT_EQ(fake.commands_run(), c.shell ? strings_t{c.shell} : strings_t{});
    EXPECT_EQ(fake.programs_run(), c.program ? strings_t{c.program} : strings_t{});
  }
}

// The result -1 sets "nothing to run" apart from the 0 that a command without a set status gives.
TEST(DirectRunner, WhiteSpaceAloneRunsNothing) {
  for (const char* command : {"", "   ", " \t\n"}) {
    fake_platform_t fake;
    EXPECT_EQ(run_direct(fake, command), -1);
    EXPECT_TRUE(fake.commands_run().empty());
    EXPECT_TRUE(fake.programs_run().empty());
  }
}

TEST(DirectRunner, ReportsTheProgramsStatus) {
  fake_platform_t fake;
  // The status is set for the text without the leading blanks, because that is the command line
  // the program gets.
  fake.set_exit_code("cc -c a.c", 2);
  EXPECT_EQ(run_direct(fake, "  cc -c a.c"), 2);
}

}  // namespace
}  // namespace zelkc
