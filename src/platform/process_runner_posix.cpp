// POSIX process runner: posix_spawn of the command's program, or of /bin/sh -c, one ppoll loop
// on the calling thread over the commands' output pipes, and zelkc's stop signals turned into
// an orderly stop.
//
// Starting without the shell. Most build commands are one program with plain words
// (simple_command.h says which), and starting the shell first doubles what each costs. Such a
// command starts directly, with what the shell would have given it: the words as the shell
// splits them, the environment as /bin/sh passes it on (simple_command.h), an empty signal mask
// (the shell clears the one it inherits), and the same descriptors and process group. When the
// program cannot be started (not found, not executable, a script without #!), nothing has run,
// and the command goes to the shell after all: the status and the message the command ends with
// ("sh: 1: cc: not found", 127) are then the shell's own.
//
// How the signals reach the loop. While a runner lives, SIGINT, SIGTERM, SIGHUP, SIGQUIT
// (those not ignored when it was created) and SIGCHLD are caught by handlers that only
// record the first stop signal in an atomic and write one byte into a self-pipe. The
// runner's thread blocks them except inside its ppoll (and ppoll with a zero timeout where
// it takes in what is on its way), so they never interrupt another call of that thread and
// none can slip in between a test and the wait that follows it. Threads started earlier
// (the include analyser's helpers) may still take a signal; the self-pipe, which every
// ppoll watches, then wakes the loop all the same. The handlers' state is process-wide by
// nature; everything else belongs to the runner object, and only one runner lives at a time.
//
// When a command has ended. A command is over when its shell has exited (SIGCHLD, then
// waitpid); whatever it and its children wrote before is in the pipe by then and is read up
// to the pipe's current end. A background process that the command left behind and that
// keeps the pipe open does not hold the build up; what it writes later is lost.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "platform/jobserver_posix.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/simple_command.h"

extern char** environ;

namespace zelkc {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> first_stop_signal{0};
std::atomic<int> wake_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need it");

bool runner_alive = false;

void wake_loop() {
  int fd = wake_write_fd.load();
  if (fd < 0) return;
  int saved = errno;
  ssize_t written = ::write(fd, "", 1);
  (void)written;  // a full pipe already wakes the loop
  errno = saved;
}

void on_stop_signal(int signal) {
  int none = 0;
  first_stop_signal.compare_exchange_strong(none, signal);
  wake_loop();
}

void on_child_signal(int) { wake_loop(); }

int64_t monotonic_ms() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct timespec ms_to_timespec(int64_t ms) {
  struct timespec ts {};
  if (ms < 0) ms = 0;
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  return ts;
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return interrupt_exit_status(WTERMSIG(status));
  return status_no_shell;
}

// Reads what fd holds now into out; false once the pipe has no writer left (then fd is
// closed and set to -1).
bool read_available(int& fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    ::close(fd);
    fd = -1;
    return false;
  }
}

// True when zelkc's process group is the foreground of its controlling terminal.
bool in_terminal_foreground() {
  int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool foreground = ::tcgetpgrp(fd) == ::getpgrp();
  ::close(fd);
  return foreground;
}

// The signal handling of one runner's life (see the top of the file).
class signal_guard_t {
 public:
  signal_guard_t() {
    first_stop_signal.store(0);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_read_fd_ = wake[0];
      wake_write_fd.store(wake[1]);
    }
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : stop_signals) {
      struct sigaction old {};
      ::sigaction(signal, nullptr, &old);
      // An ignored stop signal stays ignored, for zelkc and its commands (nohup, a
      // background job of a shell without job control).
      if (old.sa_handler == SIG_IGN) continue;
      install(signal, on_stop_signal, 0);
      sigaddset(&handled, signal);
    }
    install(SIGCHLD, on_child_signal, SA_NOCLDSTOP);
    sigaddset(&handled, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &handled, &old_mask_);
    wait_mask_ = old_mask_;
    for (int signal : stop_signals) {
      if (sigismember(&handled, signal)) sigdelset(&wait_mask_, signal);
    }
    sigdelset(&wait_mask_, SIGCHLD);
  }

  ~signal_guard_t() { restore(); }
  signal_guard_t(const signal_guard_t&) = delete;
  signal_guard_t& operator=(const signal_guard_t&) = delete;

  // Puts the previous handling back, after taking in any signal on its way.
  void restore() {
    if (restored_) return;
    restored_ = true;
    take_in_pending();
    for (size_t i = 0; i < installed_count_; ++i) {
      ::sigaction(installed_[i].signal, &installed_[i].old, nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    int fd = wake_write_fd.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (wake_read_fd_ >= 0) ::close(wake_read_fd_);
    wake_read_fd_ = -1;
  }

  // Lets a signal that is blocked and pending reach its handler.
  void take_in_pending() const {
    struct timespec zero {};
    ::ppoll(nullptr, 0, &zero, &wait_mask_);
  }

  // ppoll with the signals let through; timeout_ms < 0 waits without limit. The self-pipe
  // is watched too and emptied afterwards.
  void wait(std::vector<struct pollfd>& fds, int64_t timeout_ms) {
    if (wake_read_fd_ >= 0) fds.push_back({wake_read_fd_, POLLIN, 0});
    struct timespec limit = ms_to_timespec(timeout_ms);
    ::ppoll(fds.data(), fds.size(), timeout_ms < 0 ? nullptr : &limit, &wait_mask_);
    if (wake_read_fd_ >= 0) {
      fds.pop_back();
      char buffer[64];
      while (::read(wake_read_fd_, buffer, sizeof buffer) > 0) {
      }
    }
  }

  // What commands start with: zelkc's mask from before the runner.
  const sigset_t& child_mask() const { return old_mask_; }

 private:
  struct installed_t {
    int signal;
    struct sigaction old;
  };

  void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    installed_t& slot = installed_[installed_count_++];
    slot.signal = signal;
    ::sigaction(signal, &action, &slot.old);
  }

  installed_t installed_[std::size(stop_signals) + 1] = {};
  size_t installed_count_ = 0;
  sigset_t old_mask_{};
  sigset_t wait_mask_{};
  int wake_read_fd_ = -1;
  bool restored_ = false;
};

// posix_spawn's two records, freed on every way out.
class spawn_setup_t {
 public:
  spawn_setup_t() {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    if (ok_ && ::posix_spawn_file_actions_init(&actions_) != 0) {
      ::posix_spawnattr_destroy(&attr_);
      ok_ = false;
    }
  }
  ~spawn_setup_t() {
    if (!ok_) return;
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  spawn_setup_t(const spawn_setup_t&) = delete;
  spawn_setup_t& operator=(const spawn_setup_t&) = delete;

  bool ok() const { return ok_; }
  posix_spawnattr_t* attr() { return &attr_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  bool ok_ = false;
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
};

// Starts /bin/sh -c command; 0 and pid, or an errno code.
int spawn_shell(const std::string& command, spawn_setup_t& setup, bool with_actions,
                char* const* envp, pid_t& pid) {
  char sh[] = "sh";
  char dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  return ::posix_spawn(&pid, "/bin/sh", with_actions ? setup.actions() : nullptr, setup.attr(),
                       argv, envp);
}

// The working directory as the shell sets PWD: the inherited value when it is an absolute
// name of the directory, else the directory's real path. False when there is none.
bool shell_pwd(const char* inherited, std::string& pwd) {
  struct stat named {};
  struct stat here {};
  if (inherited != nullptr && inherited[0] == '/' && ::stat(inherited, &named) == 0 &&
      ::stat(".", &here) == 0 && named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
    pwd = inherited;
    return true;
  }
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.assign(buffer.size() * 2, '\0');
  }
  buffer.resize(std::char_traits<char>::length(buffer.data()));
  pwd = std::move(buffer);
  return true;
}

// An environment as an array for posix_spawn, owning its texts.
struct environment_t {
  std::vector<std::string> entries;
  std::vector<char*> pointers;

  void point() {
    pointers.clear();
    for (std::string& e : entries) pointers.push_back(e.data());
    pointers.push_back(nullptr);
  }
  char* const* envp() { return pointers.data(); }
};

class posix_process_runner_t final : public process_runner_t {
 public:
  explicit posix_process_runner_t(const runner_options_t& options) : options_(options) {
    if (options_.slots == 0) options_.slots = 1;
    if (options_.jobserver) {
      jobserver_ = std::make_unique<jobserver_t>(options_.slots - 1);
      if (!jobserver_->active()) jobserver_.reset();
    }
    build_environment();
    if (options_.direct_start) build_direct_environments();
  }

  ~posix_process_runner_t() override {
    for (child_t& c : children_) {
      ::kill(-c.pid, SIGKILL);
      int status = 0;
      while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (c.out >= 0) ::close(c.out);
    }
    children_.clear();
    jobserver_.reset();
    signals_.take_in_pending();
    int signal = first_stop_signal.load();
    signals_.restore();
    first_stop_signal.store(0);
    runner_alive = false;
    if (signal != 0 && !reported_) ::raise(signal);
  }

  bool has_free_slot() override {
    if (children_.size() >= options_.slots) return false;
    if (jobserver_ == nullptr || !implicit_slot_used_ || spare_tokens_ > 0) {
      want_token_ = false;
      return true;
    }
    if (jobserver_->try_take()) {
      ++spare_tokens_;
      want_token_ = false;
      return true;
    }
    want_token_ = true;
    return false;
  }

  void start(const std::string& command, uint64_t tag) override {
    flush_stdout();
    std::fflush(stderr);
    fs_changed();
    child_t child;
    child.tag = tag;
    take_slot(child);
    int error = spawn_piped(command, child);
    if (error != 0) {
      release_slot(child);
      finished_command_t f;
      f.tag = tag;
      f.status = status_no_shell;
      unstarted_.push_back(std::move(f));
      return;
    }
    children_.push_back(std::move(child));
  }

  size_t running() const override { return children_.size() + unstarted_.size(); }

  void wait(std::vector<finished_command_t>& done) override {
    return_spare_tokens();
    for (;;) {
      size_t before = done.size();
      for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
      unstarted_.clear();
      reap(done, false);
      if (done.size() > before || first_stop_signal.load() != 0 || children_.empty()) return;
      std::vector<struct pollfd> fds = output_fds();
      bool watch_tokens = want_token_ && jobserver_ != nullptr;
      if (watch_tokens) fds.push_back({jobserver_->poll_fd(), POLLIN, 0});
      signals_.wait(fds, -1);
      if (watch_tokens && (fds.back().revents & POLLIN) != 0) {
        fds.pop_back();
        read_outputs(fds);
        want_token_ = false;
        return;
      }
      if (watch_tokens) fds.pop_back();
      read_outputs(fds);
    }
  }

  void stop_all(std::vector<finished_command_t>& done) override {
    for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
    unstarted_.clear();
    int signal = first_stop_signal.load();
    if (signal == 0) signal = SIGTERM;
    for (const child_t& c : children_) ::kill(-c.pid, signal);
    int64_t deadline = monotonic_ms() + options_.grace_ms;
    for (;;) {
      reap(done, false);
      int64_t left = deadline - monotonic_ms();
      if (children_.empty() || left <= 0) break;
      std::vector<struct pollfd> fds = output_fds();
      signals_.wait(fds, left);
      read_outputs(fds);
    }
    for (const child_t& c : children_) ::kill(-c.pid, SIGKILL);
    reap(done, true);
    return_spare_tokens();
  }

  int run_attached(const std::string& command) override {
    flush_stdout();
    std::fflush(stderr);
    signals_.take_in_pending();
    if (int signal = first_stop_signal.load(); signal != 0) return interrupt_exit_status(signal);
    fs_changed();
    bool shared = options_.share_terminal && in_terminal_foreground();
    spawn_setup_t setup;
    if (!setup.ok()) return status_no_shell;
    int flags = POSIX_SPAWN_SETSIGMASK | (shared ? 0 : POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setflags(setup.attr(), static_cast<short>(flags));
    ::posix_spawnattr_setsigmask(setup.attr(), &signals_.child_mask());
    ::posix_spawnattr_setpgroup(setup.attr(), 0);
    pid_t pid = 0;
    if (spawn_command(command, setup, false, false, pid) != 0) return status_no_shell;
    int status = wait_attached(pid, shared);
    fs_changed();
    return status;
  }

  int interrupt_signal() override {
    signals_.take_in_pending();
    int signal = first_stop_signal.load();
    if (signal != 0) reported_ = true;
    return signal;
  }

 private:
  enum class slot_t { none, implicit, token };

  struct child_t {
    pid_t pid = 0;
    int out = -1;  // read end of the output pipe; -1 once it has no writer
    uint64_t tag = 0;
    slot_t slot = slot_t::none;
    std::string output;
  };

  // Under the jobserver, the first running command needs no token (the slot every make
  // gives its children without one); each further one holds a token.
  void take_slot(child_t& child) {
    if (jobserver_ == nullptr) return;
    if (!implicit_slot_used_) {
      implicit_slot_used_ = true;
      child.slot = slot_t::implicit;
    } else if (spare_tokens_ > 0) {
      --spare_tokens_;
      child.slot = slot_t::token;
    } else if (jobserver_->try_take()) {
      child.slot = slot_t::token;
    }
  }

  // A token that a command gave up stays here until the next wait(), so that the caller can
  // start the next command on it without a make among the commands taking it first.
  void release_slot(child_t& child) {
    if (child.slot == slot_t::implicit) implicit_slot_used_ = false;
    if (child.slot == slot_t::token) ++spare_tokens_;
    child.slot = slot_t::none;
  }

  void return_spare_tokens() {
    for (; spare_tokens_ > 0; --spare_tokens_) jobserver_->give_back();
  }

  // The commands see MAKEFLAGS pointing at the jobserver; everything else as zelkc has it.
  void build_environment() {
    if (jobserver_ == nullptr) return;
    const char* existing = nullptr;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "MAKEFLAGS=", 10) == 0) {
        existing = *e + 10;
      } else {
        environment_.emplace_back(*e);
      }
    }
    environment_.push_back("MAKEFLAGS=" + jobserver_makeflags(existing, options_.slots,
                                                              jobserver_child_read_fd,
                                                              jobserver_child_write_fd));
    for (std::string& e : environment_) environment_pointers_.push_back(e.data());
    environment_pointers_.push_back(nullptr);
  }

  // What a command started without the shell gets as its environment: the shell's, passed on
  // as the shell would (see the top of the file). zelkc's working directory does not change
  // while a runner lives. Without PATH the shell searches a path of its own, and without a
  // working directory it would complain first: every command then goes to the shell.
  void build_direct_environments() {
    std::string pwd;
    if (std::getenv("PATH") == nullptr || !shell_pwd(std::getenv("PWD"), pwd)) return;
    std::string parent = std::to_string(::getpid());
    direct_environment_.entries = shell_exported_environment(environ, pwd, parent);
    direct_environment_.point();
    // The jobserver's environment differs from zelkc's in MAKEFLAGS alone.
    if (jobserver_ != nullptr) {
      direct_jobserver_environment_.entries =
          shell_exported_environment(environment_pointers_.data(), pwd, parent);
      direct_jobserver_environment_.point();
    }
    max_argument_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE)) * 32;
    direct_ready_ = true;
  }

  // Starts the command, without the shell when it needs none (and can be found and
  // executed), else with it; 0 and pid, or the errno code of starting the shell.
  int spawn_command(const std::string& command, spawn_setup_t& setup, bool with_actions,
                    bool with_jobserver, pid_t& pid) {
    char* const* shell_envp = with_jobserver ? environment_pointers_.data() : environ;
    std::vector<std::string> words;
    // A command the shell could not be given as one argument fails as it always did.
    if (direct_ready_ && command.size() < max_argument_ && split_simple_command(command, words)) {
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      sigset_t cleared;
      sigemptyset(&cleared);
      ::posix_spawnattr_setsigmask(setup.attr(), &cleared);
      environment_t& env = with_jobserver ? direct_jobserver_environment_ : direct_environment_;
      int error = ::posix_spawnp(&pid, argv[0], with_actions ? setup.actions() : nullptr,
                                 setup.attr(), argv.data(), env.envp());
      if (error == 0) {
        if (options_.direct_count != nullptr) ++*options_.direct_count;
        return 0;
      }
      ::posix_spawnattr_setsigmask(setup.attr(), &signals_.child_mask());
    }
    return spawn_shell(command, setup, with_actions, shell_envp, pid);
  }

  // 0, or the errno code of the step that failed.
  int spawn_piped(const std::string& command, child_t& child) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return errno;
    int flags = ::fcntl(pipe_fds[0], F_GETFL);
    ::fcntl(pipe_fds[0], F_SETFL, flags | O_NONBLOCK);
    spawn_setup_t setup;
    int error = setup.ok() ? 0 : ENOMEM;
    if (error == 0) error = piped_actions(setup, pipe_fds[1]);
    if (error == 0) {
      ::posix_spawnattr_setflags(
          setup.attr(), static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK));
      ::posix_spawnattr_setpgroup(setup.attr(), 0);
      ::posix_spawnattr_setsigmask(setup.attr(), &signals_.child_mask());
      error = spawn_command(command, setup, true, jobserver_ != nullptr, child.pid);
    }
    ::close(pipe_fds[1]);
    if (error != 0) {
      ::close(pipe_fds[0]);
      return error;
    }
    child.out = pipe_fds[0];
    return 0;
  }

  // Standard input from /dev/null, output and error into the pipe, the jobserver's ends
  // under their agreed numbers, and nothing else: descriptors zelkc opened without
  // close-on-exec (its output files are stdio streams) are closed as well.
  int piped_actions(spawn_setup_t& setup, int pipe_write) {
    posix_spawn_file_actions_t* a = setup.actions();
    int error = ::posix_spawn_file_actions_addopen(a, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = ::posix_spawn_file_actions_adddup2(a, pipe_write, 1);
    if (error == 0) error = ::posix_spawn_file_actions_adddup2(a, pipe_write, 2);
    int first_closed = 3;
    if (error == 0 && jobserver_ != nullptr) {
      error = ::posix_spawn_file_actions_adddup2(a, jobserver_->read_fd(), jobserver_child_read_fd);
      if (error == 0) {
        error =
            ::posix_spawn_file_actions_adddup2(a, jobserver_->write_fd(), jobserver_child_write_fd);
      }
      first_closed = jobserver_child_write_fd + 1;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(a, first_closed);
#else
    (void)first_closed;
#endif
    return error;
  }

  std::vector<struct pollfd> output_fds() const {
    std::vector<struct pollfd> fds;
    fds.reserve(children_.size() + 2);
    for (const child_t& c : children_) {
      if (c.out >= 0) fds.push_back({c.out, POLLIN, 0});
    }
    return fds;
  }

  void read_outputs(const std::vector<struct pollfd>& fds) {
    for (const struct pollfd& p : fds) {
      if (p.revents == 0) continue;
      for (child_t& c : children_) {
        if (c.out == p.fd) {
          read_available(c.out, c.output);
          break;
        }
      }
    }
  }

  // Moves every command whose shell has exited (all of them, waiting, when block) to done,
  // in the order they were started.
  void reap(std::vector<finished_command_t>& done, bool block) {
    size_t kept = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
      child_t& c = children_[i];
      int status = 0;
      pid_t got;
      do {
        got = ::waitpid(c.pid, &status, block ? 0 : WNOHANG);
      } while (got < 0 && errno == EINTR);
      if (got == 0) {
        if (kept != i) children_[kept] = std::move(c);
        ++kept;
        continue;
      }
      if (c.out >= 0 && read_available(c.out, c.output)) {
        ::close(c.out);
        c.out = -1;
      }
      release_slot(c);
      finished_command_t f;
      f.tag = c.tag;
      f.status = got == c.pid ? decode_status(status) : status_no_shell;
      f.output = std::move(c.output);
      done.push_back(std::move(f));
    }
    children_.resize(kept);
  }

  // The wait of run_attached, with its stop stages.
  int wait_attached(pid_t pid, bool shared) {
    enum class stage_t { running, own_grace, signalled, killed } stage = stage_t::running;
    int64_t deadline = 0;
    int target = shared ? pid : -pid;
    for (;;) {
      int status = 0;
      pid_t got = ::waitpid(pid, &status, WNOHANG);
      if (got == pid) return decode_status(status);
      if (got < 0 && errno != EINTR) return status_no_shell;
      int signal = first_stop_signal.load();
      int64_t now = monotonic_ms();
      if (signal != 0 && stage == stage_t::running) {
        // A command in zelkc's own group had the signal from the terminal already.
        if (shared) {
          stage = stage_t::own_grace;
        } else {
          ::kill(target, signal);
          stage = stage_t::signalled;
        }
        deadline = now + options_.grace_ms;
      } else if (stage == stage_t::own_grace && now >= deadline) {
        ::kill(target, signal);
        stage = stage_t::signalled;
        deadline = now + options_.grace_ms;
      } else if (stage == stage_t::signalled && now >= deadline) {
        ::kill(target, SIGKILL);
        stage = stage_t::killed;
      }
      bool timed = stage == stage_t::own_grace || stage == stage_t::signalled;
      std::vector<struct pollfd> none;
      signals_.wait(none, timed ? deadline - now : -1);
    }
  }

  runner_options_t options_;
  signal_guard_t signals_;
  std::unique_ptr<jobserver_t> jobserver_;
  std::vector<std::string> environment_;
  std::vector<char*> environment_pointers_;
  bool direct_ready_ = false;  // the environments below are made
  // The longest argument the system passes to a program (MAX_ARG_STRLEN on Linux: 32 pages,
  // the final NUL included).
  size_t max_argument_ = 0;
  environment_t direct_environment_;
  environment_t direct_jobserver_environment_;
  std::vector<child_t> children_;
  std::vector<finished_command_t> unstarted_;
  bool implicit_slot_used_ = false;
  unsigned spare_tokens_ = 0;
  bool want_token_ = false;
  bool reported_ = false;
};

}  // namespace

std::unique_ptr<process_runner_t> new_system_process_runner(const runner_options_t& options) {
  // Two runners would both claim the signals; the make engine creates one per build.
  if (runner_alive) std::abort();
  runner_alive = true;
  return std::make_unique<posix_process_runner_t>(options);
}

}  // namespace zelkc
