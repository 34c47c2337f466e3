// Tests of the POSIX process runner with real processes: statuses, whole outputs, what the
// commands inherit, and stop signals (sent by the commands themselves to zelkc, here the
// test process, so that no test needs a second thread or a terminal).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/runner_test_support.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

runner_options_t options(unsigned slots, bool jobserver = false, unsigned grace_ms = 10000) {
  runner_options_t o;
  o.slots = slots;
  o.jobserver = jobserver;
  o.grace_ms = grace_ms;
  o.share_terminal = false;
  return o;
}

class ProcessRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zelkc-runner-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = fs::canonical(templ).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits (at most 20 s) until the file holds a whole line: the shell creates the file before
  // it writes to it, so a file that merely exists may still be empty.
  bool wait_for_file(const std::string& name) const {
    for (int i = 0; i < 2000; ++i) {
      if (fs::exists(path(name))) {
        std::string text = read(name);
        if (!text.empty() && text.back() == '\n') return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (at most 20 s) until no live process of the group is left (a zombie that no one
  // has reaped yet has ended).
  static bool group_gone(pid_t group) {
    for (int i = 0; i < 2000; ++i) {
      if (!has_live_member(group, nullptr)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (at most 20 s) until the group holds a process running the program named comm.
  // The stop tests wait for the command's sleep this way: the shell defers a SIGINT that
  // comes between two of its commands (the grace period is there for that).
  static bool group_runs(pid_t group, const char* comm) {
    for (int i = 0; i < 2000; ++i) {
      if (has_live_member(group, comm)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static bool has_live_member(pid_t group, const char* comm) {
    DIR* proc = ::opendir("/proc");
    bool found = false;
    while (struct dirent* e = proc != nullptr ? ::readdir(proc) : nullptr) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid pgrp ...: comm may hold blanks, so read after its ')'.
      size_t open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      long ppid = 0, pgrp = 0;
      if (!(rest >> state >> ppid >> pgrp) || pgrp != group || state == 'Z') continue;
      if (comm == nullptr || line.substr(open + 1, close - open - 1) == comm) found = true;
    }
    if (proc != nullptr) ::closedir(proc);
    return found;
  }
  pid_t pid_in(const std::string& name) const { return std::stoi(read(name)); }

  std::string dir_;
};

struct status_case_t {
  const char* command;
  int status;
};

const status_case_t status_cases[] = {
    {"exit 0", 0},
    {"exit 3", 3},
    {"exit 130", 130},  // on its own: an ordinary failure, no interrupt
    {"kill -TERM $$", 128 + SIGTERM},
    {"kill -KILL $$", 128 + SIGKILL},
    {"no-such-command-zelkc-test 2>/dev/null", 127},
};

TEST_F(ProcessRunner, StatusIsExitCodeOr128PlusSignalSideBySide) {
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

TEST_F(ProcessRunner, StatusIsExitCodeOr128PlusSignalAttached) {
  auto runner = platform().make_process_runner(options(1));
  for (const status_case_t& c : status_cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(runner->run_attached(c.command), c.status);
  }
  EXPECT_EQ(runner->interrupt_signal(), 0);
}

TEST_F(ProcessRunner, OutputAndErrorArriveWholeInTheOrderWritten) {
  auto runner = platform().make_process_runner(options(1));
  std::vector<finished_command_t> r = run_all(*runner, {"echo one; echo two >&2; printf three",
                                                        "head -c 300000 /dev/zero | tr "
                                                        "'\\0' x; echo; echo end >&2"});
  EXPECT_EQ(r[0].output, "one\ntwo\nthree");
  EXPECT_EQ(r[1].output, std::string(300000, 'x') + "\nend\n");
}

// Each command prints its lines with pauses in between while the others print theirs; every
// output must come back as that command's lines alone, in order.
TEST_F(ProcessRunner, ParallelOutputsNeverInterleave) {
  auto runner = platform().make_process_runner(options(4));
  std::vector<std::string> commands;
  std::vector<std::string> expected;
  for (int c = 0; c < 6; ++c) {
    std::string cmd = "i=0; while [ $i -lt 20 ]; do echo \"cmd" + std::to_string(c) +
                      " line $i\"; [ $((i % 5)) -eq 0 ] && sleep 0.01; i=$((i+1)); done";
    commands.push_back(cmd);
    std::string out;
    for (int i = 0; i < 20; ++i)
      out += "cmd" + std::to_string(c) + " line " + std::to_string(i) + "\n";
    expected.push_back(out);
  }
  std::vector<finished_command_t> r = run_all(*runner, commands);
  for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(r[i].output, expected[i]) << i;
}

TEST_F(ProcessRunner, SlotsLimitWhatMayStart) {
  auto runner = platform().make_process_runner(options(2));
  ASSERT_TRUE(runner->has_free_slot());
  runner->start("sleep 0.2", 1);
  ASSERT_TRUE(runner->has_free_slot());
  runner->start("sleep 0.2", 2);
  EXPECT_FALSE(runner->has_free_slot());
  EXPECT_EQ(runner->running(), 2u);
  std::vector<finished_command_t> done;
  while (done.size() < 2) runner->wait(done);
  EXPECT_TRUE(runner->has_free_slot());
  EXPECT_EQ(runner->running(), 0u);
  // With nothing running, wait returns at once.
  runner->wait(done);
  EXPECT_EQ(done.size(), 2u);
}

TEST_F(ProcessRunner, StandardInputIsEmptyAndTheGroupIsTheCommandsOwn) {
  auto runner = platform().make_process_runner(options(1));
  std::vector<finished_command_t> r =
      run_all(*runner, {"readlink /proc/$$/fd/0; cat; cut -d' ' -f5 /proc/$$/stat; echo $$"});
  std::istringstream lines(r[0].output);
  std::string stdin_target, pgid, pid;
  std::getline(lines, stdin_target);
  std::getline(lines, pgid);
  std::getline(lines, pid);
  EXPECT_EQ(stdin_target, "/dev/null");
  EXPECT_EQ(pgid, pid);
  EXPECT_NE(pgid, std::to_string(::getpgrp()));
}

// Lists which of the descriptors 3..64 the command's shell has open, without opening any.
constexpr const char* list_open_fds =
    "n=3; while [ $n -le 64 ]; do [ -e /proc/$$/fd/$n ] && echo $n; n=$((n+1)); done; true";

TEST_F(ProcessRunner, CommandsInheritNoOtherDescriptor) {
  // A descriptor without close-on-exec, as a stdio output file of zelkc's has.
  int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  auto runner = platform().make_process_runner(options(2));
  std::vector<finished_command_t> r = run_all(*runner, {list_open_fds, list_open_fds});
  EXPECT_EQ(r[0].output, "");
  EXPECT_EQ(r[1].output, "");
  ::close(leaky);
}

TEST_F(ProcessRunner, AttachedCommandWritesStraightToZelkcsOutput) {
  auto runner = platform().make_process_runner(options(1));
  std::fflush(stdout);
  int saved = ::dup(1);
  int file = ::open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::close(file);
  std::printf("before ");  // still buffered: the runner flushes it first
  int status = runner->run_attached("echo attached");
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read("out.txt"), "before attached\n");
}

TEST_F(ProcessRunner, UnstartableCommandIsReportedWithNoShellStatus) {
  auto runner = platform().make_process_runner(options(2));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // No descriptor left for the output pipe.
  int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  runner->start("echo never", 7);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(runner->running(), 1u);
  std::vector<finished_command_t> done;
  runner->wait(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].tag, 7u);
  EXPECT_EQ(done[0].status, status_no_shell);
  EXPECT_EQ(runner->running(), 0u);
}

// --- Starting without the shell.

// What one command did: its status and everything it wrote (lines sorted when the order is
// the shell's own, as the environment's is).
struct outcome_t {
  int status = 0;
  std::string output;
  bool operator==(const outcome_t&) const = default;
};

std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

class DirectStart : public ProcessRunner {
 protected:
  void SetUp() override {
    ProcessRunner::SetUp();
    fs::create_directory(path("adir"));
    std::ofstream(path("noexec")) << "echo never\n";
    // No #!: the shell runs it as a script of its own, the program cannot be executed.
    std::ofstream(path("script")) << "echo script ran\n";
    fs::permissions(path("script"), fs::perms::owner_all);
    fs::permissions(path("noexec"), fs::perms::owner_read | fs::perms::owner_write);
  }

  runner_options_t direct_options(bool direct) {
    runner_options_t o = options(1);
    o.direct_start = direct;
    o.direct_count = &direct_count_;
    return o;
  }

  outcome_t run_piped(bool direct, const std::string& command, bool sort) {
    auto runner = platform().make_process_runner(direct_options(direct));
    std::vector<finished_command_t> r = run_all(*runner, {command});
    return {r[0].status, sort ? sorted_lines(r[0].output) : r[0].output};
  }

  // With the test's own standard output and error, sent to a file meanwhile.
  outcome_t run_attached(bool direct, const std::string& command, bool sort) {
    auto runner = platform().make_process_runner(direct_options(direct));
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = ::dup(1);
    int saved_err = ::dup(2);
    int file = ::open(path("attached.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    ::dup2(file, 1);
    ::dup2(file, 2);
    ::close(file);
    int status = runner->run_attached(command);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    std::string output = read("attached.txt");
    return {status, sort ? sorted_lines(output) : output};
  }

  uint64_t direct_count_ = 0;
};

struct direct_case_t {
  const char* command;    // $D stands for the test's folder
  bool started_directly;  // else the program could not be started and the shell ran it
  int status;
  const char* output;  // the whole output when not null
  bool sort = false;
};

const direct_case_t direct_cases[] = {
    {"ls -d $D/adir", true, 0, "$D/adir\n"},
    {"/bin/false", true, 1, ""},
    {"cat $D/missing", true, 1, "cat: $D/missing: No such file or directory\n"},
    {"env", true, 0, nullptr, true},
    {"grep -e SigBlk -e SigIgn /proc/self/status", true, 0, nullptr},
    {"ls /proc/self/fd", true, 0, nullptr},
    {"readlink /proc/self/fd/0", true, 0, nullptr},
    {"no-such-command-zelkc-test a b", false, 127,
     "sh: 1: no-such-command-zelkc-test: not found\n"},
    {"$D/missing/x", false, 127, "sh: 1: $D/missing/x: not found\n"},
    {"$D/adir", false, 126, "sh: 1: $D/adir: Permission denied\n"},
    {"$D/noexec", false, 126, "sh: 1: $D/noexec: Permission denied\n"},
    {"$D/script", false, 0, "script ran\n"},
};

std::string with_folder(std::string text, const std::string& dir) {
  for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at))
    text.replace(at, 2, dir);
  return text;
}

// Every command runs through the shell and then as the runner starts it by itself, one way
// after the other, side by side and attached: status, output and environment must agree. A
// blocked and an ignored signal show what the command inherits of zelkc's signal handling.
TEST_F(DirectStart, CommandSeesWhatTheShellWouldHaveGivenIt) {
  sigset_t blocked, saved_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask), 0);
  struct sigaction ignore {
  }, saved_usr2{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &saved_usr2), 0);
  // Variables the shell changes on its way: a PWD that is not the working directory, and
  // three it sets afresh.
  std::vector<std::pair<std::string, std::string>> changed = {
      {"PWD", dir_}, {"IFS", "x"}, {"OPTIND", "9"}, {"PPID", "1"}, {"ZELKC_TEST_DIRECT", "a b"}};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
  for (const auto& [name, value] : changed) {
    const char* old = std::getenv(name.c_str());
    saved_env.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  for (const direct_case_t& c : direct_cases) {
    std::string command = with_folder(c.command, dir_);
    SCOPED_TRACE(command);
    for (bool attached : {false, true}) {
      SCOPED_TRACE(attached ? "attached" : "side by side");
      direct_count_ = 0;
      outcome_t shell =
          attached ? run_attached(false, command, c.sort) : run_piped(false, command, c.sort);
      EXPECT_EQ(direct_count_, 0u);
      outcome_t direct =
          attached ? run_attached(true, command, c.sort) : run_piped(true, command, c.sort);
      EXPECT_EQ(direct_count_, c.started_directly ? 1u : 0u);
      EXPECT_EQ(direct, shell);
      EXPECT_EQ(direct.status, c.status);
      if (c.output != nullptr) {
        EXPECT_EQ(direct.output, with_folder(c.output, dir_));
      }
    }
  }
  for (const auto& [name, value] : saved_env) {
    if (value.has_value()) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ::sigaction(SIGUSR2, &saved_usr2, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
}

// A command the shell could not be handed as one argument fails as it did through the shell,
// although its words alone would fit.
TEST_F(DirectStart, CommandTooLongForTheShellStillFails) {
  std::string command = "ls";
  while (command.size() < 200000) command += " /";
  EXPECT_EQ(run_piped(true, command, false).status, status_no_shell);
  EXPECT_EQ(direct_count_, 0u);
}

// --- Stop signals.

// The signal zelkc received is passed on to each command's group, where the shells and their
// sleeps end by it long before the grace period; zelkc's own output pipe closed by its reader
// (a write into it on the runner's thread) stops the build too, the commands by SIGTERM.
TEST_F(ProcessRunner, StopSignalToZelkcStopsEveryCommandsGroup) {
  struct stop_case_t {
    int received;
    int commands_get;
  };
  for (stop_case_t c : {stop_case_t{SIGINT, SIGINT}, stop_case_t{SIGPIPE, SIGTERM}}) {
    SCOPED_TRACE(c.received);
    fs::remove(path("a.pid"));
    fs::remove(path("b.pid"));
    auto runner = platform().make_process_runner(options(3));
    runner->start("echo $$ > " + path("a.pid") + "; sleep 30; echo not reached", 1);
    runner->start("echo $$ > " + path("b.pid") + "; echo partial; sleep 30", 2);
    runner->start("exit 4", 3);
    ASSERT_TRUE(wait_for_file("a.pid") && wait_for_file("b.pid"));
    ASSERT_TRUE(group_runs(pid_in("a.pid"), "sleep") && group_runs(pid_in("b.pid"), "sleep"));
    if (c.received == SIGPIPE) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
      EXPECT_EQ(::write(ends[1], "x", 1), -1);
      EXPECT_EQ(errno, EPIPE);
      ::close(ends[1]);
    } else {
      ::kill(::getpid(), c.received);
    }
    std::vector<finished_command_t> done;
    while (runner->interrupt_signal() == 0) runner->wait(done);
    EXPECT_EQ(runner->interrupt_signal(), c.received);
    runner->stop_all(done);
    ASSERT_EQ(done.size(), 3u);
    for (const finished_command_t& f : done) {
      EXPECT_EQ(f.status, f.tag == 3 ? 4 : 128 + c.commands_get) << f.tag;
      if (f.tag == 2) {
        EXPECT_EQ(f.output, "partial\n");
      }
    }
    EXPECT_EQ(runner->running(), 0u);
    EXPECT_TRUE(group_gone(pid_in("a.pid")));
    EXPECT_TRUE(group_gone(pid_in("b.pid")));
  }
}

TEST_F(ProcessRunner, CommandsIgnoringTheSignalAreKilledAfterTheGrace) {
  auto runner = platform().make_process_runner(options(2, false, 200));
  runner->start("trap '' INT; echo $$ > " + path("stubborn.pid") + "; sleep 30", 1);
  runner->start("exit 5", 2);
  ASSERT_TRUE(wait_for_file("stubborn.pid"));
  ASSERT_TRUE(group_runs(pid_in("stubborn.pid"), "sleep"));
  ::kill(::getpid(), SIGINT);
  std::vector<finished_command_t> done;
  while (runner->interrupt_signal() == 0) runner->wait(done);
  runner->stop_all(done);
  ASSERT_EQ(done.size(), 2u);
  for (const finished_command_t& f : done) {
    EXPECT_EQ(f.status, f.tag == 1 ? 128 + SIGKILL : 5) << f.tag;
  }
  EXPECT_TRUE(group_gone(pid_in("stubborn.pid")));
}

// The signal comes from a thread that exists before the runner, so it may well be the thread
// that takes it: the runner's loop must wake all the same.
TEST_F(ProcessRunner, StopSignalDuringAttachedCommandStopsIt) {
  // SIGQUIT would leave a core of the sleep behind.
  struct rlimit saved_core {
  }, no_core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved_core), 0);
  no_core.rlim_max = saved_core.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    fs::remove(path("cmd.pid"));
    std::thread sender([&] {
      if (wait_for_file("cmd.pid") && group_runs(pid_in("cmd.pid"), "sleep")) {
        ::kill(::getpid(), signal);
      }
    });
    auto runner = platform().make_process_runner(options(1));
    int status = runner->run_attached("echo $$ > " + path("cmd.pid") + "; sleep 30; echo no");
    sender.join();
    EXPECT_EQ(status, 128 + signal);
    EXPECT_EQ(runner->interrupt_signal(), signal);
    EXPECT_TRUE(group_gone(pid_in("cmd.pid")));
    // Nothing more starts once zelkc has been told to stop.
    EXPECT_EQ(runner->run_attached("touch " + path("never")), 128 + signal);
    EXPECT_FALSE(fs::exists(path("never")));
  }
  ::setrlimit(RLIMIT_CORE, &saved_core);
}

TEST_F(ProcessRunner, AttachedCommandIgnoringTheSignalIsKilledAfterTheGrace) {
  auto runner = platform().make_process_runner(options(1, false, 200));
  EXPECT_EQ(runner->run_attached("trap '' TERM; kill -TERM $PPID; sleep 30"), 128 + SIGKILL);
  EXPECT_EQ(runner->interrupt_signal(), SIGTERM);
}

TEST_F(ProcessRunner, IgnoredSignalStaysIgnored) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  {
    auto runner = platform().make_process_runner(options(1));
    EXPECT_EQ(runner->run_attached("kill -HUP $PPID; echo still here >/dev/null"), 0);
    EXPECT_EQ(runner->interrupt_signal(), 0);
  }
  struct sigaction now {};
  ::sigaction(SIGHUP, &previous, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(ProcessRunner, SignalHandlingIsRestoredAfterTheRunner) {
  struct sigaction before {
  }, after{};
  ::sigaction(SIGINT, nullptr, &before);
  sigset_t mask_before, mask_after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
  {
    auto runner = platform().make_process_runner(options(1));
    EXPECT_EQ(runner->run_attached("exit 0"), 0);
  }
  ::sigaction(SIGINT, nullptr, &after);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) {
    EXPECT_EQ(sigismember(&mask_after, s), sigismember(&mask_before, s)) << s;
  }
}

TEST_F(ProcessRunner, UnreportedSignalIsRaisedAgainWhenTheRunnerGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto runner = platform().make_process_runner(options(1));
        (void)runner->run_attached("kill -TERM $PPID");
        runner.reset();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(ProcessRunner, DestroyingTheRunnerKillsWhatStillRuns) {
  {
    auto runner = platform().make_process_runner(options(1));
    runner->start("echo $$ > " + path("left.pid") + "; sleep 30", 1);
    ASSERT_TRUE(wait_for_file("left.pid"));
  }
  EXPECT_TRUE(group_gone(std::stoi(read("left.pid"))));
}

// --- The jobserver.

TEST_F(ProcessRunner, JobserverReachesEveryCommandWithSlotsMinusOneTokens) {
  ::unsetenv("MAKEFLAGS");
  auto runner = platform().make_process_runner(options(4, true));
  // The counter makes the shared read end non-blocking for a moment; nothing else reads
  // meanwhile, and it puts every token back.
  const std::string count_tokens =
      "python3 -c 'import os,fcntl\n"
      "fcntl.fcntl(3, fcntl.F_SETFL, os.O_NONBLOCK)\n"
      "n=0\n"
      "while True:\n"
      "  try:\n"
      "    n+=len(os.read(3,1))\n"
      "  except BlockingIOError:\n"
      "    break\n"
      "fcntl.fcntl(3, fcntl.F_SETFL, 0)\n"
      "os.write(4,b\"+\"*n)\n"
      "print(n)'";
  // One at a time, so that each runs in the slot that needs no token.
  EXPECT_EQ(run_all(*runner, {"echo \"$MAKEFLAGS\""})[0].output, "-j4 --jobserver-auth=3,4\n");
  EXPECT_EQ(run_all(*runner, {list_open_fds})[0].output, "3\n4\n");
  EXPECT_EQ(run_all(*runner, {count_tokens})[0].output, "3\n");
}

TEST_F(ProcessRunner, AttachedCommandsGetNoJobserver) {
  ::unsetenv("MAKEFLAGS");
  auto runner = platform().make_process_runner(options(4, true));
  EXPECT_EQ(runner->run_attached("test -z \"$MAKEFLAGS\""), 0);
}

// A command holding every token leaves zelkc no slot beyond its first, whatever -j says;
// when it puts them back, a waiting zelkc wakes and may start again.
TEST_F(ProcessRunner, TokensHeldByACommandAreSlotsZelkcCannotUse) {
  auto runner = platform().make_process_runner(options(3, true));
  runner->start("head -c 2 <&3 >/dev/null; echo > " + path("taken") + "; while [ ! -e " +
                    path("release") + " ]; do sleep 0.01; done; printf ++ >&4; sleep 30",
                1);
  ASSERT_TRUE(wait_for_file("taken"));
  EXPECT_FALSE(runner->has_free_slot());
  std::ofstream(path("release")).put('x');
  std::vector<finished_command_t> done;
  runner->wait(done);  // returns when the tokens are back, long before the sleep ends
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(runner->has_free_slot());
  runner->start("exit 0", 2);
  EXPECT_TRUE(runner->has_free_slot());
  runner->start("exit 0", 3);
  EXPECT_FALSE(runner->has_free_slot());
  std::raise(SIGTERM);
  EXPECT_EQ(runner->interrupt_signal(), SIGTERM);
  runner->stop_all(done);
  EXPECT_EQ(done.size(), 3u);
}

// Logs "+ NAME" and "- NAME" around each job; the most jobs running at once, over all of
// them and within each name.
struct concurrency_t {
  int total = 0;
  std::map<std::string, int> per_name;
};

concurrency_t concurrency(const std::string& log) {
  concurrency_t most;
  int now = 0;
  std::map<std::string, int> per;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 3) continue;
    std::string name = line.substr(2);
    int step = line[0] == '+' ? 1 : -1;
    now += step;
    per[name] += step;
    most.total = std::max(most.total, now);
    most.per_name[name] = std::max(most.per_name[name], per[name]);
  }
  return most;
}

TEST_F(ProcessRunner, RecursiveMakeSharesTheSlotsThroughTheJobserver) {
  ::unsetenv("MAKEFLAGS");
  std::string log = path("jobs.log");
  std::ofstream(path("leaf.mk")) << "JOBS := 1 2 3 4 5 6\n"
                                    "all: $(JOBS)\n"
                                    "$(JOBS):\n"
                                    "\t@echo '+ $(NAME)' >> "
                                 << log << "; sleep 0.3; echo '- $(NAME)' >> " << log << "\n";
  std::ofstream(path("top.mk")) << "all: a b\n"
                                   "a:\n\t+@$(MAKE) -s -f leaf.mk NAME=A\n"
                                   "b:\n\t+@$(MAKE) -s -f leaf.mk NAME=B\n";
  auto runner = platform().make_process_runner(options(4, true));
  std::vector<finished_command_t> r =
      run_all(*runner, {"cd " + dir_ + " && make -s --no-print-directory -f top.mk",
                        "echo '+ plain' >> " + log + "; sleep 1; echo '- plain' >> " + log});
  EXPECT_EQ(r[0].status, 0) << r[0].output;
  EXPECT_EQ(r[1].status, 0) << r[1].output;
  std::string text = read("jobs.log");
  concurrency_t most = concurrency(text);
  EXPECT_LE(most.total, 4) << text;
  // The makes did use tokens: without the jobserver each would run one job at a time.
  EXPECT_GE(most.per_name["A"] + most.per_name["B"], 3) << text;
  // Every job ran.
  size_t starts = 0;
  for (size_t at = text.find("+ "); at != std::string::npos; at = text.find("+ ", at + 1)) ++starts;
  EXPECT_EQ(starts, 13u);
}

}  // namespace
}  // namespace zelkc
