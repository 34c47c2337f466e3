// GNU make's jobserver as zelkc serves it under -j, for process_runner_posix.cpp: a pipe of
// tokens that the commands inherit, and the MAKEFLAGS that tells a make among them where it is.
#pragma once

#include <string>

namespace zelkc {

// The numbers under which every command finds the jobserver's read and write ends.
constexpr int jobserver_child_read_fd = 3;
constexpr int jobserver_child_write_fd = 4;

// Which form of --jobserver-auth: the pipe form "R,W" only. make 4.3 (Debian 12) reads
// nothing else; it refuses "fifo:PATH". make 4.4 and later still read "R,W": the manual's
// "POSIX Jobserver Interaction" describes both forms as what a tool must expect in
// MAKEFLAGS, and 4.4 keeps writing the pipe form itself under --jobserver-style=pipe, for
// older makes and other tools. One form therefore serves every make, and nothing has to be
// found out about the make a command runs. The fifo form would also leave a named file to
// remove on every way zelkc can end, SIGKILL included.
//
// The commands' read end must stay blocking (the manual: the read side "is set to
// blocking mode. This should not be changed"), since that open file description is shared
// by every process that inherits it; but zelkc, which takes tokens for its own commands
// beyond the first, must never block in its event loop. So the pipe is a FIFO opened three
// times, which gives separate open file descriptions: the commands' blocking read end, their
// write end, and zelkc's own non-blocking end. Its name lives in a private temporary folder
// only until the three are open, so nothing of it stays on disk whatever happens later.
class jobserver_t {
 public:
  // Puts tokens tokens in. When any step fails (no temporary folder, no descriptors),
  // active() is false and the commands run without a jobserver.
  explicit jobserver_t(unsigned tokens);
  ~jobserver_t();
  jobserver_t(const jobserver_t&) = delete;
  jobserver_t& operator=(const jobserver_t&) = delete;

  bool active() const { return own_fd_ >= 0; }
  // The commands' ends as numbered in zelkc (close-on-exec there, and never below 10, so
  // that moving them to jobserver_child_*_fd in a child cannot overwrite one another).
  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }
  // zelkc's own end, readable when a token may be free.
  int poll_fd() const { return own_fd_; }
  // Takes one token without waiting; false when none is free now.
  bool try_take();
  // Puts back a token taken with try_take.
  void give_back();

 private:
  void close_all();

  int own_fd_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// The MAKEFLAGS value the commands get: the one zelkc has (null when unset) with
// "-j<slots> --jobserver-auth=<read_fd>,<write_fd>" added after its options and before its
// variable definitions (" -- NAME=value ..."). make obeys the last -j and the last
// --jobserver-auth it reads, so an inherited pair of them is overridden, not removed.
std::string jobserver_makeflags(const char* existing, unsigned slots, int read_fd, int write_fd);

}  // namespace zelkc
