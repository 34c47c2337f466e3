// The operating-system calls zelkc makes, behind one interface: one implementation per
// platform (platform_posix.cpp, platform_win32.cpp; the build compiles one) and an in-memory
// fake for tests (fake_platform.h). The layer translates and decides nothing: results are
// plain values, errors come back as errno codes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "platform/process_runner.h"

namespace zelkc {

// The rules that differ between the platforms, for the code above the layer (the only
// test of _WIN32 outside the platform files).
#if defined(_WIN32)
constexpr char path_separator = '\\';
constexpr const char* predefined_symbol = "NT";
// File names are compared without case: the file searches' masks match that way, and the
// include analyser's normal form is in lower case.
constexpr bool file_names_fold_case = true;
// What the command interpreter reports for a command ended by Ctrl-C or Ctrl-Break
// (STATUS_CONTROL_C_EXIT as a signed exit code).
constexpr int32_t interrupted_status = -1073741510;
constexpr int32_t interrupted_status_other = interrupted_status;
#else
constexpr char path_separator = '/';
constexpr const char* predefined_symbol = "UNIX";
constexpr bool file_names_fold_case = false;
// A command killed by SIGINT (Ctrl-C) or SIGQUIT (Ctrl-\): 128 + the signal.
constexpr int32_t interrupted_status = 128 + 2;
constexpr int32_t interrupted_status_other = 128 + 3;
#endif

// True for the characters that separate the levels of a path on this platform: '/' on POSIX
// (where a backslash is a plain character of a name), '/' and the backslash on Windows.
constexpr bool is_path_separator(char c) { return c == '/' || c == path_separator; }

// The include analyser's normal form of one character of a name: every separator becomes
// path_separator and, where file names fold case, letters are lower-cased (as tolower does
// in the C locale). Two names whose characters have equal normal forms are one file.
constexpr char normal_form_char(char c) {
  if (c == '/' || c == '\\') return path_separator;
  if (file_names_fold_case && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// True for the status of a command the user interrupted (the run then stops).
constexpr bool is_interrupted_status(int32_t status) {
  return status == interrupted_status || status == interrupted_status_other;
}

struct file_time_t {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
  friend bool operator==(const file_time_t&, const file_time_t&) = default;
  friend auto operator<=>(const file_time_t&, const file_time_t&) = default;
};

struct file_info_t {
  bool is_dir = false;      // after following a symbolic link (false for a dangling one)
  bool is_link = false;     // the name itself is a symbolic link (lstat only); the times and
                            // size of lstat then describe the link itself
  bool is_regular = false;  // a regular file (after following a link, for stat)
  // ctime: the last change of the contents or the status, which no program can set back
  // (POSIX's status time, Windows' change time).
  file_time_t mtime, atime, ctime;
  // What the C library's stat calls st_ctime: the status time on POSIX, the creation time
  // on Windows.
  file_time_t created;
  uint64_t size = 0;
  // Which file it is: no two files that exist at once share both numbers.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The operating system's family, as the Windows version query answers it.
enum class os_family_t {
  posix,          // no version query: the command interpreter is the only runner
  windows_nt,     // platform identifier 2
  windows_other,  // any other answer (the Win9X family)
};

struct dir_entry_t {
  std::string name;     // never "." or ".."
  bool is_dir = false;  // follows symbolic links; a dangling link is a plain entry
  bool is_link = false;
};

// stat, lstat, list_dir, is_readable_file and read_file may be called from several threads
// at once, as long as no call that changes files runs meanwhile: the include analyser and the
// make engine ask them from helper threads.
class platform_t {
 public:
  virtual ~platform_t() = default;

  // 0 or an errno code. stat follows links; lstat does not (is_link set for a link).
  virtual int stat(const std::string& path, file_info_t& out) = 0;
  virtual int lstat(const std::string& path, file_info_t& out) = 0;
  // Every entry of dir except "." and "..", sorted by name in byte order. 0 or errno.
  virtual int list_dir(const std::string& dir, std::vector<dir_entry_t>& out) = 0;
  // Sets access and modification times. 0 or errno.
  virtual int set_times(const std::string& path, file_time_t atime, file_time_t mtime) = 0;
  // Creates an empty file if missing (without truncating), then sets both times to now.
  virtual int touch(const std::string& path) = 0;
  // Removes a file or a link (never a directory: EISDIR). 0 or errno.
  virtual int remove_file(const std::string& path) = 0;
  // True when the name leads to a regular file that can be opened for reading (never waits).
  virtual bool is_readable_file(const std::string& path) = 0;
  // Opens the file for reading and, when it is no larger than limit bytes, reads it whole.
  // 0 exactly when is_readable_file would be true, else the errno of the failure (EISDIR for
  // a directory, not_regular_file_error for any other kind). On 0, whole tells whether
  // contents holds every byte of the file; when it is false (too large, a failed read)
  // contents is empty and the caller reads the file its own way; info is then what
  // stat(path) would answer at that moment. The open never waits: a FIFO without a writer
  // is refused at once.
  virtual int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                        file_info_t& info) = 0;
  // 0 or errno; out holds the whole directory, whatever its length.
  virtual int get_cwd(std::string& out) = 0;
  virtual int change_cwd(const std::string& path) = 0;
  // False when the variable is not set.
  virtual bool get_env(const std::string& name, std::string& out) = 0;
  // Runs the command with the platform's command interpreter (/bin/sh; cmd through the C
  // library's system on Windows) after flushing stdout and stderr. Returns the exit code,
  // 128 + N when killed by signal N, or -1 when no interpreter could be started.
  virtual int run_shell(const std::string& command) = 0;
  // Starts program, searched for in the directories of PATH, without an interpreter, after
  // flushing stdout and stderr, and waits for it. command_line is the command line it gets
  // (the program name first); on POSIX, which hands a program words and not a line, its
  // words split at white space are the arguments. Returns the exit code, 128 + N when
  // killed by signal N, or -1 when the program could not be started.
  virtual int run_program(const std::string& program, const std::string& command_line) = 0;
  // The answer of the version query (asked once per run, by the command runner's choice).
  virtual os_family_t os_family() = 0;
  // The current time of day.
  virtual file_time_t now() = 0;
  // A runner for build commands (process_runner.h says how it behaves; at most one lives
  // at a time).
  virtual std::unique_ptr<process_runner_t> make_process_runner(
      const runner_options_t& options) = 0;
};

// The implementation in use: native_platform() unless a test installed another.
platform_t& platform();
// The implementation this build compiled (POSIX or Windows).
platform_t& native_platform();

// The file-system generation: a process-wide number that changes whenever zelkc may have
// changed a file or the meaning of a relative path (a command, touch, remove, new times, a
// change of directory, a write to an output file, another platform installed). What was
// learnt about a file under one generation is what a fresh stat would answer as long as the
// number stays the same. Never 0.
uint64_t fs_generation();
// Starts a new generation; every implementation calls it for its own changes, and callers
// that change files outside platform() (stdio output) call it themselves.
void fs_changed();

// The errno to report after the C library's fopen of path failed with error: error itself,
// except that a directory is EISDIR where the system calls opening one a denied access
// (Windows), so that every build names the same fault.
int fopen_error(const char* path, int error);

// The text of an errno code in messages and results: the C library's, except for the codes the
// C library of Windows has none for (it knows the classic ones only), which read as on POSIX,
// so that every message is the same on every platform.
const char* error_text(int error);

// The number of processors this process may run on (at least 1).
unsigned processor_count();

// The processors, and the helper threads the process's limits on address space, data and open
// descriptors leave room for.
machine_share_t machine_share();

// What zelkc reports for an input (a script, an included or analysed file, a response file)
// that is neither a regular file nor a directory: a FIFO, a device, a socket. Reading one could
// wait for ever (a FIFO without a writer) or never end (/dev/zero). "Operation not supported".
constexpr int not_regular_file_error = ENOTSUP;

// Writes what a command printed to standard output byte for byte, as the command would have
// written it there itself (a text stream does not add a CR to its line ends).
void write_command_output(const std::string& bytes);

// Opens an input file for reading as a stream: 0 with out set (the caller closes it), or the
// errno of the failure, EISDIR for a directory and not_regular_file_error for any other kind
// of file that is not regular. The open never waits. Outside platform_t because the readers
// that use it are stdio streams over real files.
[[nodiscard]] int open_input_file(const char* path, FILE*& out);

// Gives the calling thread a descriptor table of its own, a copy of the process's, where the
// system offers one (Linux): threads that each open and close thousands of files would
// otherwise all take one lock of the kernel's for every descriptor number handed out or
// given back. For helper threads that open, read and close files and nothing else: a file
// the thread opens is its alone, and the copies of the files open before are let go when the
// thread ends. Elsewhere, and when the system refuses, nothing changes. (A race detector that
// keeps one table per process takes two such threads' equal numbers for one descriptor.)
void use_own_descriptor_table();

// Gives each of the standard descriptors 0, 1 and 2 that is closed a stand-in on which every
// read and write fails as on a closed descriptor. Called first thing in the process: a file
// opened later would otherwise take the lowest free number and receive what was meant for
// standard output or standard error. Commands started later inherit the stand-ins.
void guard_standard_descriptors();

// Installs a platform for the lifetime of the object, then puts the previous one back.
class scoped_platform_override_t {
 public:
  explicit scoped_platform_override_t(platform_t& replacement);
  ~scoped_platform_override_t();
  scoped_platform_override_t(const scoped_platform_override_t&) = delete;
  scoped_platform_override_t& operator=(const scoped_platform_override_t&) = delete;

 private:
  platform_t* previous_;
};

}  // namespace zelkc
