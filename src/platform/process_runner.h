// The command runner of the make engine: starts build commands (through the shell, or directly
// when they need none), collects each one's output, reports them as they end, and turns a stop
// signal that zelkc receives into an orderly stop of what runs. platform_t::make_process_runner
// gives the platform's own (process_runner_posix.cpp, process_runner_win32.cpp) or the fake's
// (fake_process_runner.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelkc {

class runner_choice_t;

// The status of a command that could not be started at all (no shell, no pipe, no process).
constexpr int status_no_shell = -1;

// The process status of a run that a stop signal ended: 128 + the signal number, as a shell
// reports it.
constexpr int interrupt_exit_status(int signal) { return 128 + signal; }

struct runner_options_t {
  // How many commands started with start() may run at once; at least 1.
  unsigned slots = 1;
  // Serve GNU make's jobserver to the commands started with start(), with slots - 1 tokens,
  // so that a make among them shares the slots instead of adding its own -j on top.
  bool jobserver = false;
  // How long stopped commands get to end after the stop signal before they are killed.
  unsigned grace_ms = 2000;
  // run_attached keeps its command in zelkc's own process group while zelkc is in the
  // foreground of its terminal, so that the command can still read the terminal as it always
  // could (and the terminal's Ctrl-C reaches it directly). False always gives it a process
  // group of its own, as start() does (tests, which must not depend on how they were run).
  bool share_terminal = true;
  // Starts a command that needs no shell (simple_command.h) as its program directly, with
  // what the shell would have given it; false sends every command through the shell (tests
  // compare the two).
  bool direct_start = true;
  // When set, counts the commands that started without the shell (tests).
  uint64_t* direct_count = nullptr;
  // The run's choice between the command interpreter and the direct runner
  // (runner_choice.h), made at the runner's first command. Only where the version query has
  // a meaning (Windows; the fake plays it) does the choice change how commands start: POSIX
  // has the interpreter alone. Null: the interpreter.
  runner_choice_t* choice = nullptr;
};

struct finished_command_t {
  uint64_t tag = 0;    // as given to start()
  int status = 0;      // exit code; 128 + N when signal N killed it; status_no_shell
  std::string output;  // standard output and standard error, in the order written
};

// One runner at a time exists in a process, and only the thread that created it may call
// it: while it lives it owns the process's handling of SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE (the stop signals; a signal that was ignored when the runner was created stays
// ignored; SIGPIPE, zelkc's own output gone, reaches the commands as SIGTERM).
// A stop signal does not end zelkc: the runner records the first one received and the
// caller asks for it with interrupt_signal(), stops what runs and ends the run with
// interrupt_exit_status(). Whether the user interrupted is decided from that signal alone,
// never from a command's status: a command that exits 130 on its own is an ordinary failure.
// On Windows the console's events stand for the stop signals: Ctrl-C for SIGINT, Ctrl-Break
// for SIGQUIT, closing the console for SIGHUP, logging off and shutting down for SIGTERM.
class process_runner_t {
 public:
  virtual ~process_runner_t() = default;
  process_runner_t() = default;
  process_runner_t(const process_runner_t&) = delete;
  process_runner_t& operator=(const process_runner_t&) = delete;

  // --- Commands that run side by side (the scheduler of -j).
  //
  // True when start() may be called now: fewer than slots commands run and, under the
  // jobserver, a slot is free (the first command needs none; each further one takes a token
  // from the jobserver, which a make among the commands may be holding). Always true when
  // nothing runs. A token taken here and not used by a start() before the next wait() goes
  // back at that wait().
  [[nodiscard]] virtual bool has_free_slot() = 0;
  // Starts command as the shell would (/bin/sh -c on POSIX, cmd /c on Windows; see
  // direct_start and choice) after flushing stdout and stderr: standard input empty
  // (/dev/null, NUL), standard output and error into one pipe that only this runner reads,
  // its own process group (on Windows also a job object of its own), no other descriptor of
  // zelkc's.
  // Call only when has_free_slot() said so. A command that cannot be started is reported by
  // the next wait() with status_no_shell.
  virtual void start(const std::string& command, uint64_t tag) = 0;
  // Commands started and not yet reported.
  [[nodiscard]] virtual size_t running() const = 0;
  // Waits until at least one command has ended, appending every one that has to done (each
  // exactly once, with all it wrote); or until zelkc receives a stop signal; or, after
  // has_free_slot() said no for want of a token, until a token may be free. Returns at once
  // when nothing runs. The caller looks at done, interrupt_signal() and has_free_slot().
  virtual void wait(std::vector<finished_command_t>& done) = 0;
  // Stops every running command: the stop signal zelkc received (SIGTERM when none) goes to
  // each one's process group, those still running after grace_ms get SIGKILL, and all are
  // waited for and appended to done with their status and output. Returns with nothing
  // running. On Windows each group gets Ctrl-Break instead, and the jobs of those still
  // running after grace_ms are ended (at once where no console can send the event).
  virtual void stop_all(std::vector<finished_command_t>& done) = 0;

  // --- One command at a time (the sequential engine).
  //
  // Runs command as the shell would after flushing stdout and stderr, with zelkc's standard
  // streams (its output goes straight to the terminal, never through a pipe), and waits for
  // it. Its status: exit code, 128 + N, or status_no_shell. On a stop signal the command is
  // stopped as stop_all() does (when it shares zelkc's process group, which then received
  // the signal too, it first gets grace_ms to end on its own, then the signal to itself) and
  // its status returned (on Windows a shared command's job is ended after that grace);
  // interrupt_signal() then tells. When zelkc has already received a stop signal the
  // command does not start and the result is interrupt_exit_status().
  [[nodiscard]] virtual int run_attached(const std::string& command) = 0;

  // The first stop signal zelkc received while this runner lived, or 0; it takes in a
  // signal that is still on its way. Ask before destroying the runner: a signal that was
  // received but never reported here is raised again, with zelkc's previous handling, when
  // the runner goes (on Windows it ends the process with interrupt_exit_status(), as the
  // console's own handling would have ended it).
  [[nodiscard]] virtual int interrupt_signal() = 0;
};

// The runner of the platform zelkc was built for (what the real platform_t gives). Commands
// still running when it is destroyed are killed and waited for.
std::unique_ptr<process_runner_t> new_system_process_runner(const runner_options_t& options);

}  // namespace zelkc
