// Tests of the Windows process runner with real processes through cmd: statuses, whole outputs
// side by side, more commands at once than one wait of the system can watch, the direct
// runner, and stops. Console events are handed to the runner's handler the way the system
// does it (deliver_console_event), since Wine sends none to a program without a console.
#include "platform/process_runner_win32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/diag.h"
#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/runner_choice.h"
#include "platform/runner_test_support.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long ctrl_c = 0, ctrl_break = 1, ctrl_close = 2, ctrl_logoff = 5;
// STATUS_CONTROL_C_EXIT as a signed exit code: what a command that a stop ended reports.
constexpr int stopped_status = static_cast<int>(0xC000013Au);

runner_options_t options(unsigned slots, unsigned grace_ms = 10000, bool share = false) {
  runner_options_t o;
  o.slots = slots;
  o.grace_ms = grace_ms;
  o.share_terminal = share;
  return o;
}

// A pause of about n seconds, in a command (cmd has no sleep of its own).
std::string pause_for(int seconds) {
  return "ping -n " + std::to_string(seconds + 1) + " 127.0.0.1 >nul";
}

class Win32ProcessRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    auto unique = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() / ("zelkc-runner-" + std::to_string(unique));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static void write(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits (at most 30 s) until the file exists.
  static bool wait_for_file(const std::string& name) {
    for (int i = 0; i < 3000; ++i) {
      if (fs::exists(name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (at most 10 s) until the runner has taken in a stop.
  static int wait_for_stop(process_runner_t& runner) {
    for (int i = 0; i < 1000; ++i) {
      if (int signal = runner.interrupt_signal()) return signal;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  fs::path dir_;
  fs::path previous_;
};

struct status_case_t {
  const char* command;
  int status;
};

const status_case_t status_cases[] = {
    {"exit 0", 0},
    {"exit 3", 3},
    {"cmd /c exit 3", 3},
    {"exit 130", 130},                           // on its own: an ordinary failure, no interrupt
    {"no-such-command-zelkc-test 2>nul", 9009},  // the interpreter's "not recognized"
};

TEST_F(Win32ProcessRunner, StatusIsTheExitCodeSideBySide) {
  auto runner = platform().make_process_runner(options(3));
  std::vector<std::string> commands;
  for (const status_case_t& c : status_cases) commands.push_back(c.command);
  std::vector<finished_command_t> results = run_all(*runner, commands);
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i]);
    EXPECT_EQ(results[i].tag, i);
    EXPECT_EQ(results[i].status, status_cases[i].status);
  }
  EXPECT_EQ(runner->interrupt_signal(), 0);
  EXPECT_EQ(runner->running(), 0u);
}

TEST_F(Win32ProcessRunner, StatusIsTheExitCodeAttached) {
  for (bool share : {false, true}) {
    auto runner = platform().make_process_runner(options(1, 10000, share));
    for (const status_case_t& c : status_cases) {
      SCOPED_TRACE(c.command);
      EXPECT_EQ(runner->run_attached(c.command), c.status);
    }
    EXPECT_EQ(runner->interrupt_signal(), 0);
  }
}

TEST_F(Win32ProcessRunner, OutputAndErrorArriveWholeInTheOrderWritten) {
  auto runner = platform().make_process_runner(options(2));
  // Far more than the pipe holds, so the command waits for zelkc to read.
  std::string line = std::string(70, 'x');
  std::vector<finished_command_t> r =
      run_all(*runner, {"echo one&echo two>&2&echo three",
                        "for /l %i in (1,1,5000) do @echo " + line, "<nul set /p=no line end"});
  EXPECT_EQ(r[0].output, "one\r\ntwo\r\nthree\r\n");
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += line + "\r\n";
  EXPECT_EQ(r[1].output, expected);
  EXPECT_EQ(r[2].output, "no line end");
}

// Each command prints its lines while the others print theirs; every output must come back
// as that command's lines alone, in order.
TEST_F(Win32ProcessRunner, ParallelOutputsNeverInterleave) {
  auto runner = platform().make_process_runner(options(4));
  std::vector<std::string> commands;
  std::vector<std::string> expected;
  for (int c = 0; c < 6; ++c) {
    std::string name = "cmd" + std::to_string(c);
    commands.push_back("for /l %i in (1,1,300) do @echo " + name + " line %i");
    std::string out;
    for (int i = 1; i <= 300; ++i) out += name + " line " + std::to_string(i) + "\r\n";
    expected.push_back(out);
  }
  std::vector<finished_command_t> r = run_all(*runner, commands);
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(r[i].status, 0) << i;
    EXPECT_EQ(r[i].output, expected[i]) << i;
  }
}

TEST_F(Win32ProcessRunner, SlotsLimitWhatMayStart) {
  auto runner = platform().make_process_runner(options(2));
  EXPECT_TRUE(runner->has_free_slot());
  runner->start("exit 0", 0);
  EXPECT_TRUE(runner->has_free_slot());
  runner->start("exit 0", 1);
  EXPECT_FALSE(runner->has_free_slot());
  EXPECT_EQ(runner->running(), 2u);
  std::vector<finished_command_t> done;
  while (runner->running() != 0) runner->wait(done);
  EXPECT_EQ(done.size(), 2u);
  EXPECT_TRUE(runner->has_free_slot());
}

// A command is reported when it ends, while one started before it still runs: its pipe ends
// with it, whatever else runs.
TEST_F(Win32ProcessRunner, CommandEndsWhileAnEarlierOneStillRuns) {
  write("wait_for_go.bat", "@echo off\r\n:wait\r\nif exist go goto done\r\n" + pause_for(1) +
                               "\r\ngoto wait\r\n:done\r\necho slow done\r\n");
  auto runner = platform().make_process_runner(options(2));
  runner->start("wait_for_go.bat", 0);
  runner->start("echo quick", 1);
  std::vector<finished_command_t> done;
  runner->wait(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].tag, 1u);
  EXPECT_EQ(done[0].output, "quick\r\n");
  EXPECT_EQ(runner->running(), 1u);
  write("go", "");
  done.clear();
  while (runner->running() != 0) runner->wait(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].output, "slow done\r\n");
}

// 100 commands run at once, and all of them wait for one file before they end: more than the
// 64 handles one wait of the system can watch. Then 50 more, as slots come free.
TEST_F(Win32ProcessRunner, MoreThan64CommandsAtOnce) {
  write("barrier.bat", "@echo off\r\n:wait\r\nif exist go goto done\r\n" + pause_for(1) +
                           "\r\ngoto wait\r\n:done\r\necho %1\r\nexit /b %2\r\n");
  auto runner = platform().make_process_runner(options(100));
  std::vector<finished_command_t> results(150);
  for (uint64_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(runner->has_free_slot());
    runner->start("barrier.bat n" + std::to_string(i) + " " + std::to_string(i % 5), i);
  }
  EXPECT_FALSE(runner->has_free_slot());
  EXPECT_EQ(runner->running(), 100u);
  write("go", "");
  std::vector<finished_command_t> done;
  uint64_t next = 100;
  size_t finished = 0;
  while (finished < results.size()) {
    while (next < results.size() && runner->has_free_slot()) {
      runner->start("echo n" + std::to_string(next) + "& exit " + std::to_string(next % 5), next);
      ++next;
    }
    runner->wait(done);
    for (finished_command_t& f : done) {
      results[f.tag] = std::move(f);
      ++finished;
    }
    done.clear();
  }
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].tag, i);
    EXPECT_EQ(results[i].status, static_cast<int>(i % 5)) << i;
    EXPECT_EQ(results[i].output, "n" + std::to_string(i) + "\r\n") << i;
  }
}

// zelkc's own standard input holds a line; a command side by side reads none of it (an
// unset variable stays as written).
TEST_F(Win32ProcessRunner, CommandsReadNothingFromZelkcsStandardInput) {
  int fds[2];
  ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
  ASSERT_EQ(_write(fds[1], "data\r\n", 6), 6);
  _close(fds[1]);
  const int saved = _dup(0);
  ASSERT_EQ(_dup2(fds[0], 0), 0);
  _close(fds[0]);
  std::vector<finished_command_t> r;
  {
    auto runner = platform().make_process_runner(options(1));
    r = run_all(*runner, {"cmd /v:on /c \"set /p line=& echo [!line!]\""});
  }
  _dup2(saved, 0);
  _close(saved);
  EXPECT_EQ(r[0].output, "[!line!]\r\n");
}

TEST_F(Win32ProcessRunner, MissingInterpreterIsReportedWithNoShellStatus) {
  const char* saved = std::getenv("COMSPEC");
  const std::string previous = saved != nullptr ? saved : "";
  ASSERT_EQ(_putenv("COMSPEC=Z:\\no\\such\\interpreter.exe"), 0);
  {
    auto runner = platform().make_process_runner(options(2));
    std::vector<finished_command_t> r = run_all(*runner, {"exit 0"});
    EXPECT_EQ(r[0].status, status_no_shell);
    EXPECT_EQ(runner->run_attached("exit 0"), status_no_shell);
  }
  ASSERT_EQ(_putenv(("COMSPEC=" + previous).c_str()), 0);
}

// The direct runner (chosen by a version answer other than NT) starts programs itself: one it
// cannot find is not handed to the interpreter (which would say 9009), white space runs
// nothing, and the interpreter's own commands and redirections still go through it.
TEST_F(Win32ProcessRunner, DirectRunnerStartsProgramsWithoutTheInterpreter) {
  fake_platform_t other;
  other.set_os_family(os_family_t::windows_other);
  runner_choice_t choice;
  {
    scoped_diag_capture_t capture;
    ASSERT_EQ(choice.choose(other), command_runner_t::direct);
  }
  runner_options_t o = options(3);
  o.choice = &choice;
  auto runner = platform().make_process_runner(o);
  struct case_t {
    const char* command;
    int status;
    const char* output;
  };
  const case_t cases[] = {
      {"  cmd /c exit 4", 4, ""},
      {"cmd /c echo started", 0, "started\r\n"},
      {"no-such-program-zelkc-test", status_no_shell, ""},
      {" \t ", status_no_shell, ""},
      {"echo via the interpreter", 0, "via the interpreter\r\n"},
      {"cmd /c exit 5 > nul", 5, ""},
  };
  std::vector<std::string> commands;
  for (const case_t& c : cases) commands.push_back(c.command);
  std::vector<finished_command_t> r = run_all(*runner, commands);
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i]);
    EXPECT_EQ(r[i].status, cases[i].status);
    EXPECT_EQ(r[i].output, cases[i].output);
  }
  EXPECT_EQ(runner->run_attached("cmd /c exit 6"), 6);
  EXPECT_EQ(runner->run_attached("no-such-program-zelkc-test"), status_no_shell);
  EXPECT_EQ(runner->run_attached("   "), status_no_shell);
}

TEST_F(Win32ProcessRunner, ConsoleEventsStopAsTheirPosixSignals) {
  struct case_t {
    unsigned long event;
    int signal;
  };
  const case_t cases[] = {{ctrl_c, 2}, {ctrl_break, 3}, {ctrl_close, 1}, {ctrl_logoff, 15}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.event);
    auto runner = platform().make_process_runner(options(1));
    deliver_console_event(c.event);
    EXPECT_EQ(wait_for_stop(*runner), c.signal);
    // Once stopped, nothing more starts.
    EXPECT_EQ(runner->run_attached("echo never> never.txt"), 128 + c.signal);
    EXPECT_FALSE(fs::exists("never.txt"));
  }
}

// The stop ends every running command with all it started (its job): the batch file that
// start /b leaves running beside the command would write late.txt a second after the stop if
// it were still there.
TEST_F(Win32ProcessRunner, StopEndsEveryRunningCommandWithItsTree) {
  write("late.bat", "@echo off\r\n" + pause_for(3) + "\r\necho late> late.txt\r\n");
  auto runner = platform().make_process_runner(options(4, 500));
  runner->start("start /b late.bat& echo started> started.txt& " + pause_for(60), 0);
  runner->start(pause_for(60), 1);
  runner->start("echo quick", 2);
  ASSERT_TRUE(wait_for_file("started.txt"));
  std::vector<finished_command_t> done;
  deliver_console_event(ctrl_c);
  // The quick one may be reported before the stop is taken in.
  while (runner->interrupt_signal() == 0) runner->wait(done);
  EXPECT_EQ(runner->interrupt_signal(), 2);
  const auto before = std::chrono::steady_clock::now();
  runner->stop_all(done);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
  EXPECT_EQ(runner->running(), 0u);
  ASSERT_EQ(done.size(), 3u);
  for (const finished_command_t& f : done) {
    if (f.tag == 2) {
      EXPECT_EQ(f.status, 0);
      EXPECT_EQ(f.output, "quick\r\n");
    } else {
      EXPECT_EQ(f.status, stopped_status) << f.tag;
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_FALSE(fs::exists("late.txt"));
}

TEST_F(Win32ProcessRunner, StopDuringAttachedCommandEndsIt) {
  for (bool share : {false, true}) {
    SCOPED_TRACE(share);
    auto runner = platform().make_process_runner(options(1, 300, share));
    std::thread stopper([] {
      for (int i = 0; i < 3000 && !fs::exists("attached.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      deliver_console_event(ctrl_break);
    });
    const auto before = std::chrono::steady_clock::now();
    int status = runner->run_attached("echo x> attached.txt& " + pause_for(60));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(status, stopped_status);
    EXPECT_EQ(runner->interrupt_signal(), 3);
    fs::remove("attached.txt");
  }
}

TEST_F(Win32ProcessRunner, DestroyingTheRunnerEndsWhatStillRuns) {
  {
    auto runner = platform().make_process_runner(options(2));
    runner->start("echo started> started.txt& " + pause_for(3) + "& echo late> late.txt", 0);
    ASSERT_TRUE(wait_for_file("started.txt"));
  }
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_FALSE(fs::exists("late.txt"));
}

TEST_F(Win32ProcessRunner, UnreportedStopEndsTheProcessWhenTheRunnerGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto runner = platform().make_process_runner(options(1));
        deliver_console_event(ctrl_c);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        runner.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace zelkc
