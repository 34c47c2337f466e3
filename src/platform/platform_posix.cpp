// POSIX implementation of platform_t (with platform_win32.cpp, the only files that include
// system headers). Every call maps one system call onto plain values.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/alloc.h"
#include "core/diag.h"
#include "platform/platform.h"

extern char** environ;  // POSIX leaves its declaration to the program

namespace zelkc {

namespace {

// The errno of the call that just failed. Running out of memory ends the run with the one
// message, here as anywhere: a directory that cannot be listed for want of memory must not
// pass for an empty one.
int failure() {
  if (errno == ENOMEM) out_of_memory();
  return errno;
}

file_time_t to_file_time(const struct timespec& ts) {
  return file_time_t{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

struct timespec to_timespec(file_time_t t) {
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(t.seconds);
  ts.tv_nsec = t.nanoseconds;
  return ts;
}

void fill_info(const struct stat& st, file_info_t& out) {
  out.is_dir = S_ISDIR(st.st_mode);
  out.is_link = S_ISLNK(st.st_mode);
  out.is_regular = S_ISREG(st.st_mode);
  out.mtime = to_file_time(st.st_mtim);
  out.atime = to_file_time(st.st_atim);
  out.ctime = to_file_time(st.st_ctim);
  out.created = out.ctime;
  out.size = static_cast<uint64_t>(st.st_size);
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
}

// Reads an open regular file of the given size (by fstat) to its end. A read that comes back
// short once the whole size is in has met the end: whatever a writer appends after the fstat
// is a race the caller could not have won either way, so the read of 0 bytes that would
// otherwise confirm the end is saved. False (contents empty) after a failed read or when the
// file has grown past limit.
bool read_whole(int fd, uint64_t size, uint64_t limit, std::string& contents) {
  contents.resize(static_cast<size_t>(size) + 1);
  size_t total = 0;
  for (;;) {
    size_t wanted = contents.size() - total;
    ssize_t got = ::read(fd, contents.data() + total, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      contents.clear();
      return false;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < wanted && total >= size) break;
    if (total == contents.size()) {
      if (total > limit) {
        contents.clear();
        return false;
      }
      contents.resize(total * 2);
    }
  }
  contents.resize(total);
  return true;
}

// 0 for a regular file, else what open_input_file and read_file report for its kind.
int input_kind_error(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : not_regular_file_error;
}

// Opens for reading without waiting (O_NONBLOCK: a FIFO without a writer would wait for one)
// and checks what was opened: a descriptor of a regular file, or -1 with error set.
int open_regular(const char* path, struct stat& st, int& error) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = failure();
    return -1;
  }
  error = ::fstat(fd, &st) != 0 ? failure() : input_kind_error(st);
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return words;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    words.push_back(text.substr(start, i - start));
  }
}

bool follows_to_dir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class posix_platform_t final : public platform_t {
 public:
  int stat(const std::string& path, file_info_t& out) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failure();
    fill_info(st, out);
    return 0;
  }

  int lstat(const std::string& path, file_info_t& out) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failure();
    fill_info(st, out);
    // The directory bit always describes what the name leads to.
    if (out.is_link) out.is_dir = follows_to_dir(path);
    return 0;
  }

  int list_dir(const std::string& dir, std::vector<dir_entry_t>& out) override {
    out.clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return failure();
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    int result = 0;
    for (;;) {
      errno = 0;
      struct dirent* e = ::readdir(d);
      if (e == nullptr) {
        result = failure();
        break;
      }
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      dir_entry_t entry;
      entry.name = name;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat((prefix + name).c_str(), &st) == 0) {
          if (S_ISLNK(st.st_mode))
            type = DT_LNK;
          else if (S_ISDIR(st.st_mode))
            type = DT_DIR;
        }
      }
      if (type == DT_LNK) {
        entry.is_link = true;
        entry.is_dir = follows_to_dir(prefix + name);
      } else {
        entry.is_dir = type == DT_DIR;
      }
      out.push_back(std::move(entry));
    }
    ::closedir(d);
    if (result != 0) {
      out.clear();
      return result;
    }
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    std::sort(out.begin(), out.end(),
              [](const dir_entry_t& a, const dir_entry_t& b) { return a.name < b.name; });
    return 0;
  }

  int set_times(const std::string& path, file_time_t atime, file_time_t mtime) override {
    fs_changed();
    struct timespec times[2] = {to_timespec(atime), to_timespec(mtime)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return failure();
    return 0;
  }

  int touch(const std::string& path) override {
    fs_changed();
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0) return 0;
    if (errno != ENOENT) return failure();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failure();
    ::close(fd);
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) return failure();
    return 0;
  }

  int remove_file(const std::string& path) override {
    fs_changed();
    if (::unlink(path.c_str()) != 0) return failure();
    return 0;
  }

  bool is_readable_file(const std::string& path) override {
    struct stat st {};
    int error = 0;
    int fd = open_regular(path.c_str(), st, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                file_info_t& info) override {
    contents.clear();
    whole = false;
    // The include analyser opens files ahead of need on helper threads: nothing may wait.
    struct stat st {};
    int error = 0;
    int fd = open_regular(path.c_str(), st, error);
    if (fd < 0) return error;
    fill_info(st, info);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size <= limit) whole = read_whole(fd, size, limit, contents);
    ::close(fd);
    return 0;
  }

  int get_cwd(std::string& out) override {
    std::string buffer(256, '\0');
    for (;;) {
      if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
        buffer.resize(std::char_traits<char>::length(buffer.data()));
        out = std::move(buffer);
        return 0;
      }
      if (errno != ERANGE) return failure();
      buffer.assign(buffer.size() * 2, '\0');
    }
  }

  int change_cwd(const std::string& path) override {
    fs_changed();
    if (::chdir(path.c_str()) != 0) return failure();
    return 0;
  }

  bool get_env(const std::string& name, std::string& out) override {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return false;
    out = v;
    return true;
  }

  int run_shell(const std::string& command) override {
    // What zelkc printed must come before the command's own output.
    flush_stdout();
    std::fflush(stderr);
    int status = std::system(command.c_str());
    fs_changed();
    if (status == -1) return -1;
    return exit_code_of(status);
  }

  int run_program(const std::string& program, const std::string& command_line) override {
    flush_stdout();
    std::fflush(stderr);
    std::vector<std::string> words = words_of(command_line);
    if (words.empty()) words.push_back(program);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    fs_changed();
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return exit_code_of(status);
  }

  os_family_t os_family() override { return os_family_t::posix; }

  file_time_t now() override {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return to_file_time(ts);
  }

  std::unique_ptr<process_runner_t> make_process_runner(const runner_options_t& options) override {
    return new_system_process_runner(options);
  }
};

}  // namespace

platform_t& native_platform() {
  static posix_platform_t instance;
  return instance;
}

const char* error_text(int error) { return std::strerror(error); }

// fopen opens a directory here (the read fails): no failed open is a directory's.
int fopen_error(const char*, int error) { return error; }

unsigned processor_count() {
  // The processors this process may run on: a CPU set (taskset, a container) narrows them.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

machine_share_t machine_share() {
  machine_share_t share;
  share.processors = processor_count();
  // A helper reserves a stack (RLIMIT_STACK, 8 MiB by default) and, on its first allocation, a
  // malloc arena of up to 64 MiB of address space. Helpers may take a quarter of a limited
  // address space or data segment, so that the run itself keeps the rest.
  constexpr uint64_t per_helper = uint64_t{72} << 20;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      uint64_t room = static_cast<uint64_t>(limit.rlim_cur) / 4 / per_helper;
      share.helper_room = std::min<unsigned>(share.helper_room,
                                             static_cast<unsigned>(std::min<uint64_t>(room, 1024)));
    }
  }
  // Each helper holds one descriptor at a time; the standard streams, a file the walk reads,
  // output files and a command's pipes need theirs.
  struct rlimit files {};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    uint64_t room = files.rlim_cur > 16 ? (files.rlim_cur - 16) / 2 : 0;
    share.helper_room = std::min<unsigned>(share.helper_room,
                                           static_cast<unsigned>(std::min<uint64_t>(room, 1024)));
  }
  return share;
}

void write_command_output(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int open_input_file(const char* path, FILE*& out) {
  out = nullptr;
  struct stat st {};
  int error = 0;
  int fd = open_regular(path, st, error);
  if (fd < 0) return error;
  // A regular file never makes a read wait; the flag goes all the same, for plain reads.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  out = ::fdopen(fd, "r");
  if (out == nullptr) {
    error = failure();
    ::close(fd);
    return error;
  }
  return 0;
}

void use_own_descriptor_table() {
#if defined(__linux__)
  // A failure (no memory for the copy) leaves the shared table, which works as well.
  (void)::unshare(CLONE_FILES);
#endif
}

void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // A descriptor opened with O_PATH refers to "/" but allows neither read nor write: both
    // fail with EBADF, exactly as on the closed descriptor it stands in for. The lower numbers
    // are taken already, so open returns fd itself.
    int stand_in = ::open("/", O_PATH);
    if (stand_in >= 0 && stand_in != fd) {
      ::dup2(stand_in, fd);
      ::close(stand_in);
    }
  }
}

}  // namespace zelkc
