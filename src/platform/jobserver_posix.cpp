// The jobserver's FIFO and the MAKEFLAGS text (the choices are explained in jobserver_posix.h).
#include "platform/jobserver_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace zelkc {

namespace {

constexpr int lowest_child_end = 10;

// fd moved to a close-on-exec descriptor numbered lowest_child_end or above; -1 on failure
// (fd is closed either way).
int moved_up(int fd) {
  if (fd < 0) return -1;
  int high = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest_child_end);
  ::close(fd);
  return high;
}

}  // namespace

jobserver_t::jobserver_t(unsigned tokens) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp"));
  folder += "/zelkc-jobserver-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return;
  std::string fifo = folder + "/fifo";
  if (::mkfifo(fifo.c_str(), 0600) == 0) {
    // Read-write first: a FIFO opened for reading alone would wait for a writer.
    own_fd_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (own_fd_ >= 0) {
      read_fd_ = moved_up(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
      write_fd_ = moved_up(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    }
    ::unlink(fifo.c_str());
  }
  ::rmdir(folder.c_str());
  if (own_fd_ < 0 || read_fd_ < 0 || write_fd_ < 0) {
    close_all();
    return;
  }
  for (unsigned i = 0; i < tokens; ++i) give_back();
}

jobserver_t::~jobserver_t() { close_all(); }

void jobserver_t::close_all() {
  for (int* fd : {&own_fd_, &read_fd_, &write_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool jobserver_t::try_take() {
  if (own_fd_ < 0) return false;
  char token = 0;
  for (;;) {
    ssize_t got = ::read(own_fd_, &token, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

void jobserver_t::give_back() {
  if (own_fd_ < 0) return;
  // The pipe holds at least 4096 bytes and never more than 1023 tokens are out, so the write
  // does not fail for want of room.
  while (::write(own_fd_, "+", 1) < 0 && errno == EINTR) {
  }
}

std::string jobserver_makeflags(const char* existing, unsigned slots, int read_fd, int write_fd) {
  std::string ours = "-j" + std::to_string(slots) + " --jobserver-auth=" + std::to_string(read_fd) +
                     "," + std::to_string(write_fd);
  if (existing == nullptr || existing[0] == '\0') return ours;
  std::string flags = existing;
  // make escapes blanks inside a value with a backslash, so the first " -- " is the start
  // of the variable definitions.
  if (flags.compare(0, 3, "-- ") == 0) return ours + " " + flags;
  size_t vars = flags.find(" -- ");
  if (vars == std::string::npos) return flags + " " + ours;
  return flags.substr(0, vars) + " " + ours + flags.substr(vars);
}

}  // namespace zelkc
