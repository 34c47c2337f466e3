// Windows implementation of platform_t (with platform_posix.cpp, the only files that call the
// system directly; its interfaces are declared in win32_api.h). Every call maps one system
// call, or one short loop, onto plain values; a GetLastError code becomes the errno code of
// the same failure, so callers print the C library's text for it as on POSIX.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/diag.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/win32_api.h"
#include "platform/win32_programs.h"

namespace zelkc {

namespace {

using namespace win32;

int errno_of(DWORD error) {
  switch (error) {
    case error_file_not_found:
    case error_path_not_found:
    case error_invalid_drive:
    case error_no_more_files:
    case error_bad_netpath:
    case error_bad_net_name:
    case error_invalid_name:
    case error_bad_pathname:
      return ENOENT;
    case error_filename_exced_range:
      return ENAMETOOLONG;
    case error_too_many_open_files:
      return EMFILE;
    case error_access_denied:
    case error_current_directory:
    case error_write_protect:
    case error_not_ready:
    case error_sharing_violation:
    case error_lock_violation:
      return EACCES;
    case error_invalid_handle:
      return EBADF;
    case error_not_enough_memory:
    case error_outofmemory:
      return ENOMEM;
    case error_not_same_device:
      return EXDEV;
    case error_broken_pipe:
      return EPIPE;
    case error_disk_full:
      return ENOSPC;
    case error_file_exists:
    case error_already_exists:
      return EEXIST;
    case error_dir_not_empty:
      return ENOTEMPTY;
    case error_directory:
      return ENOTDIR;
    case error_buffer_overflow:
      return ENAMETOOLONG;
    case error_cant_resolve_filename:
      return ELOOP;
    case error_negative_seek:
    case error_invalid_parameter:
    default:
      return EINVAL;
  }
}

int last_errno() { return errno_of(GetLastError()); }

// The names the system refuses, refused before they are looked at, so that every call names
// the same fault (left to the system, one call says the name is too long and the next that no
// such file exists): a path of max_path characters or more (the limit of the ...A calls), or
// one with a part longer than a file system's longest name.
constexpr size_t longest_name_part = 255;
int name_error(const std::string& path) {
  if (path.size() >= max_path) return ENAMETOOLONG;
  size_t part = 0;
  for (char c : path) {
    part = is_path_separator(c) ? 0 : part + 1;
    if (part > longest_name_part) return ENAMETOOLONG;
  }
  return 0;
}

// FILETIME counts 100 ns steps from 1601-01-01; file_time_t counts from 1970-01-01.
constexpr int64_t ticks_per_second = 10'000'000;
constexpr int64_t epoch_ticks = 116'444'736'000'000'000;  // 1970-01-01 as a FILETIME

int64_t ticks_of(const FILETIME& t) {
  uint64_t raw = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>(raw);
}

file_time_t to_file_time(const FILETIME& t) {
  int64_t since_epoch = ticks_of(t) - epoch_ticks;
  // Floor division, so a time before 1970 keeps a non-negative nanosecond part.
  int64_t seconds = since_epoch / ticks_per_second;
  int64_t rest = since_epoch % ticks_per_second;
  if (rest < 0) {
    rest += ticks_per_second;
    --seconds;
  }
  return file_time_t{seconds, static_cast<int32_t>(rest * 100)};
}

// False when the time has no FILETIME: before 1601, or so far ahead that it overflows. A
// FILETIME of 0 would tell SetFileTime to leave the time alone, so 1601 itself is refused too.
bool to_filetime(file_time_t t, FILETIME& out) {
  constexpr int64_t max_seconds = (INT64_MAX - epoch_ticks) / ticks_per_second - 1;
  constexpr int64_t min_seconds = -epoch_ticks / ticks_per_second;
  if (t.seconds > max_seconds || t.seconds < min_seconds || t.nanoseconds < 0 ||
      t.nanoseconds >= 1'000'000'000)
    return false;
  int64_t ticks = epoch_ticks + t.seconds * ticks_per_second + t.nanoseconds / 100;
  if (ticks <= 0) return false;
  out.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFF);
  out.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return true;
}

uint64_t size_of(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

bool is_dir_attribute(DWORD attributes) { return (attributes & file_attribute_directory) != 0; }

// A reparse point (a symbolic link, a junction, or whatever else the system lets stand in for
// other contents) counts as a link: the tree searches never descend through one, so no cycle
// can loop. Wine shows a POSIX link to a directory this way, without a reparse tag.
bool is_link_attribute(DWORD attributes) {
  return (attributes & file_attribute_reparse_point) != 0;
}

class handle_t {
 public:
  explicit handle_t(HANDLE h) : h_(h) {}
  ~handle_t() {
    if (valid()) CloseHandle(h_);
  }
  handle_t(const handle_t&) = delete;
  handle_t& operator=(const handle_t&) = delete;
  bool valid() const { return h_ != invalid_handle_value(); }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Opens what the name leads to (links followed), directories too, for its attributes.
HANDLE open_for(const std::string& path, DWORD access, DWORD disposition = open_existing) {
  return CreateFileA(path.c_str(), access, file_share_all, nullptr, disposition,
                     file_flag_backup_semantics | file_attribute_normal, nullptr);
}

void fill_info(DWORD attributes, const FILETIME& created, const FILETIME& accessed,
               const FILETIME& written, uint64_t size, file_info_t& out) {
  out.is_dir = is_dir_attribute(attributes);
  out.is_link = false;
  out.is_regular = !out.is_dir;
  out.mtime = to_file_time(written);
  out.atime = to_file_time(accessed);
  // The creation time is what the C runtime's stat reports as st_ctime here.
  out.created = to_file_time(created);
  // Without the change time (below) the last write is the latest change known.
  out.ctime = out.mtime;
  out.size = out.is_dir ? 0 : size;
}

file_time_t from_ticks(int64_t ticks) {
  FILETIME t{};
  t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFF);
  t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return to_file_time(t);
}

// What the open handle describes. The volume and the file index tell which file it is; the
// change time moves with every write and rename and, unlike the last write time, SetFileTime
// cannot set it back, so it plays the part of POSIX's status time.
int info_by_handle(HANDLE h, file_info_t& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return last_errno();
  fill_info(info.dwFileAttributes, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime,
            size_of(info.nFileSizeHigh, info.nFileSizeLow), out);
  out.device = info.dwVolumeSerialNumber;
  out.inode = size_of(info.nFileIndexHigh, info.nFileIndexLow);
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(h, file_basic_info, &basic, sizeof basic) &&
      basic.ChangeTime > 0)
    out.ctime = from_ticks(basic.ChangeTime);
  return 0;
}

// The attributes of the name itself, without following a link.
int attributes_of(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  if (!GetFileAttributesExA(path.c_str(), get_file_ex_info_standard, &data)) return last_errno();
  return 0;
}

bool is_directory(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return attributes_of(path, data) == 0 && is_dir_attribute(data.dwFileAttributes);
}

// Opens the name for its attributes alone (directories too): through a link to what it leads
// to when follow is set, else the link itself.
HANDLE open_attributes(const std::string& path, bool follow) {
  return CreateFileA(path.c_str(), file_read_attributes, file_share_all, nullptr, open_existing,
                     file_flag_backup_semantics | (follow ? 0 : file_flag_open_reparse_point),
                     nullptr);
}

// stat (follow) or lstat by a handle on the name. A file the system keeps to itself (opened
// without sharing, as a paging file is) still shows its attributes, though not which file it is.
int info_of(const std::string& path, bool follow, file_info_t& out) {
  handle_t h(open_attributes(path, follow));
  if (h.valid()) return info_by_handle(h.get(), out);
  const DWORD error = GetLastError();
  if (error != error_sharing_violation) return errno_of(error);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (int e = attributes_of(path, data); e != 0) return e;
  fill_info(data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime,
            size_of(data.nFileSizeHigh, data.nFileSizeLow), out);
  return 0;
}

int stat_following(const std::string& path, file_info_t& out) { return info_of(path, true, out); }

bool follows_to_dir(const std::string& path) {
  file_info_t info;
  return stat_following(path, info) == 0 && info.is_dir;
}

// The directory's name with the separator its entries need.
std::string entry_prefix(const std::string& dir) {
  std::string prefix = dir;
  if (!prefix.empty() && !is_path_separator(prefix.back()) && prefix.back() != ':')
    prefix += path_separator;
  return prefix;
}

// Reads the open file to its end; false (contents empty) after a failed read or when it has
// grown past limit.
bool read_whole(HANDLE h, uint64_t size, uint64_t limit, std::string& contents) {
  contents.resize(static_cast<size_t>(size) + 1);
  size_t total = 0;
  for (;;) {
    size_t wanted = std::min<size_t>(contents.size() - total, 1u << 30);
    DWORD got = 0;
    if (!ReadFile(h, contents.data() + total, static_cast<DWORD>(wanted), &got, nullptr)) {
      contents.clear();
      return false;
    }
    if (got == 0) break;
    total += got;
    if (got < wanted && total >= size) break;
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

bool is_plain_file(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return attributes_of(path, data) == 0 && !is_dir_attribute(data.dwFileAttributes);
}

void flush_standard_streams() {
  flush_stdout();
  std::fflush(stderr);
}

class win32_platform_t final : public platform_t {
 public:
  int stat(const std::string& path, file_info_t& out) override {
    if (int error = name_error(path)) return error;
    return stat_following(path, out);
  }

  int lstat(const std::string& path, file_info_t& out) override {
    if (int error = name_error(path)) return error;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (int error = attributes_of(path, data); error != 0) return error;
    if (int error = info_of(path, !is_link_attribute(data.dwFileAttributes), out); error != 0)
      return error;
    if (is_link_attribute(data.dwFileAttributes)) {
      out.is_link = true;
      out.is_regular = false;
      // The directory bit always describes what the name leads to.
      out.is_dir = follows_to_dir(path);
    }
    return 0;
  }

  int list_dir(const std::string& dir, std::vector<dir_entry_t>& out) override {
    out.clear();
    if (dir.empty()) return ENOENT;
    if (int error = name_error(dir)) return error;
    const std::string prefix = entry_prefix(dir);
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((prefix + "*").c_str(), &data);
    if (find == invalid_handle_value()) {
      DWORD error = GetLastError();
      // No entry at all (the root of an empty drive) is an empty directory; a name that is
      // not a directory fails as on POSIX.
      if (error == error_file_not_found && is_directory(dir)) return 0;
      if (error == error_path_not_found || error == error_directory ||
          error == error_invalid_name) {
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (attributes_of(dir, attributes) == 0 && !is_dir_attribute(attributes.dwFileAttributes))
          return ENOTDIR;
      }
      return errno_of(error);
    }
    int result = 0;
    for (;;) {
      std::string name = data.cFileName;
      if (name != "." && name != "..") {
        dir_entry_t entry;
        entry.name = name;
        if (is_link_attribute(data.dwFileAttributes)) {
          entry.is_link = true;
          entry.is_dir = follows_to_dir(prefix + name);
        } else {
          entry.is_dir = is_dir_attribute(data.dwFileAttributes);
        }
        out.push_back(std::move(entry));
      }
      if (!FindNextFileA(find, &data)) {
        DWORD error = GetLastError();
        if (error != error_no_more_files) result = errno_of(error);
        break;
      }
    }
    FindClose(find);
    if (result != 0) {
      out.clear();
      return result;
    }
    // The system lists in its own order (case-blind on NTFS); byte order makes every result
    // reproducible, as on POSIX.
    std::sort(out.begin(), out.end(),
              [](const dir_entry_t& a, const dir_entry_t& b) { return a.name < b.name; });
    return 0;
  }

  int set_times(const std::string& path, file_time_t atime, file_time_t mtime) override {
    fs_changed();
    if (int error = name_error(path)) return error;
    FILETIME a{}, m{};
    if (!to_filetime(atime, a) || !to_filetime(mtime, m)) return EINVAL;
    handle_t h(open_for(path, file_write_attributes));
    if (!h.valid()) return last_errno();
    if (!SetFileTime(h.get(), nullptr, &a, &m)) return last_errno();
    return 0;
  }

  int touch(const std::string& path) override {
    fs_changed();
    if (int error = name_error(path)) return error;
    // Opening "always" creates a missing file empty and leaves an existing one as it is.
    handle_t h(open_for(path, file_write_attributes, open_always));
    if (!h.valid()) return last_errno();
    FILETIME t{};
    GetSystemTimeAsFileTime(&t);
    if (!SetFileTime(h.get(), nullptr, &t, &t)) return last_errno();
    return 0;
  }

  int remove_file(const std::string& path) override {
    fs_changed();
    if (int error = name_error(path)) return error;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (int error = attributes_of(path, data); error != 0) return error;
    const bool is_dir = is_dir_attribute(data.dwFileAttributes);
    // A directory, unless it is a link to one: DeleteFileA would refuse it as a denied access.
    if (is_dir && !is_link_attribute(data.dwFileAttributes)) return EISDIR;
    // A link to a directory is removed as a directory (the link alone goes).
    BOOL removed = is_dir ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
    if (!removed) return last_errno();
    return 0;
  }

  bool is_readable_file(const std::string& path) override {
    if (name_error(path) != 0) return false;
    // Without backup semantics a directory does not open. A pipe or a device opens, but
    // reading it could wait or never end.
    handle_t h(CreateFileA(path.c_str(), generic_read, file_share_all, nullptr, open_existing,
                           file_attribute_normal, nullptr));
    return h.valid() && GetFileType(h.get()) == file_type_disk;
  }

  int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                file_info_t& info) override {
    contents.clear();
    whole = false;
    if (int error = name_error(path)) return error;
    handle_t h(CreateFileA(path.c_str(), generic_read, file_share_all, nullptr, open_existing,
                           file_attribute_normal, nullptr));
    if (!h.valid()) {
      int error = last_errno();
      // A directory does not open for reading; say why, as on POSIX.
      if (error == EACCES && is_directory(path)) return EISDIR;
      return error;
    }
    if (GetFileType(h.get()) != file_type_disk) return not_regular_file_error;
    if (int error = info_by_handle(h.get(), info); error != 0) return error;
    if (info.size <= limit) whole = read_whole(h.get(), info.size, limit, contents);
    return 0;
  }

  int get_cwd(std::string& out) override {
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    for (;;) {
      if (needed == 0) return last_errno();
      std::string buffer(needed, '\0');
      DWORD length = GetCurrentDirectoryA(needed, buffer.data());
      if (length == 0) return last_errno();
      if (length < needed) {
        buffer.resize(length);
        out = std::move(buffer);
        return 0;
      }
      needed = length;  // it grew meanwhile
    }
  }

  int change_cwd(const std::string& path) override {
    fs_changed();
    if (int error = name_error(path)) return error;
    if (!SetCurrentDirectoryA(path.c_str())) {
      int error = last_errno();
      // A name that is not a directory fails as on POSIX.
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (attributes_of(path, data) == 0 && !is_dir_attribute(data.dwFileAttributes))
        return ENOTDIR;
      return error;
    }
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
    flush_standard_streams();
    // system hands the command to the interpreter COMSPEC names (cmd /c) and returns its
    // exit code as it is: Windows has no signals to encode.
    int status = std::system(command.c_str());
    fs_changed();
    return status;
  }

  int run_program(const std::string& program, const std::string& command_line) override {
    flush_standard_streams();
    std::string file;
    if (!win32::find_program(program, file)) return -1;
    // One argument: the runtime joins the arguments with blanks, so the line goes unchanged.
    const char* arguments[] = {command_line.c_str(), nullptr};
    intptr_t status = _spawnv(p_wait, file.c_str(), arguments);
    fs_changed();
    return static_cast<int>(status);
  }

  os_family_t os_family() override {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // A query that fails answers no platform, so it counts as not NT.
    if (GetVersionExA(&version) && version.dwPlatformId == ver_platform_win32_nt)
      return os_family_t::windows_nt;
    return os_family_t::windows_other;
  }

  file_time_t now() override {
    FILETIME t{};
    GetSystemTimeAsFileTime(&t);
    return to_file_time(t);
  }

  std::unique_ptr<process_runner_t> make_process_runner(const runner_options_t& options) override {
    return new_system_process_runner(options);
  }
};

}  // namespace

// Searched here rather than by _spawnvp, whose search in Wine's runtime drops the separator
// between a directory and a name now and then.
bool win32::find_program(const std::string& name, std::string& found) {
  static constexpr const char* suffixes[] = {".com", ".exe", ".bat", ".cmd"};
  size_t last = name.find_last_of("\\/:.");
  const bool has_extension = last != std::string::npos && name[last] == '.';
  auto try_candidate = [&](const std::string& candidate) {
    if (is_plain_file(candidate)) {
      found = candidate;
      return true;
    }
    if (has_extension) return false;
    for (const char* suffix : suffixes) {
      if (is_plain_file(candidate + suffix)) {
        found = candidate + suffix;
        return true;
      }
    }
    return false;
  };
  if (try_candidate(name)) return true;
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  for (const char* p = path; *p != '\0';) {
    const char* end = p;
    while (*end != '\0' && *end != ';') ++end;
    if (end != p) {
      std::string dir(p, end);
      if (!is_path_separator(dir.back())) dir += path_separator;
      if (try_candidate(dir + name)) return true;
    }
    p = *end == ';' ? end + 1 : end;
  }
  return false;
}

platform_t& native_platform() {
  static win32_platform_t instance;
  return instance;
}

const char* error_text(int error) {
  // The codes past the C runtime's table that zelkc reports, with POSIX's texts.
  switch (error) {
    case not_regular_file_error:
      return "Operation not supported";
    case ELOOP:
      return "Too many levels of symbolic links";
    case EOVERFLOW:
      return "Value too large for defined data type";
    default:
      return std::strerror(error);
  }
}

int fopen_error(const char* path, int error) {
  return error == EACCES && is_directory(path) ? EISDIR : error;
}

unsigned processor_count() {
  // The processors this process may run on: an affinity mask narrows them.
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    int count = std::popcount(static_cast<uint64_t>(process_mask));
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

machine_share_t machine_share() {
  // No limit on address space or descriptors is read here: the helpers get what the
  // processors give.
  machine_share_t share;
  share.processors = processor_count();
  return share;
}

void write_command_output(const std::string& bytes) {
  // Standard output is a text stream here, which would write every LF the command wrote as
  // CR LF, so the CR LF a Windows program writes would come out as CR CR LF.
  flush_stdout();
  const int fd = _fileno(stdout);
  const int previous = _setmode(fd, o_binary);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  flush_stdout();
  if (previous != -1) _setmode(fd, previous);
}

int open_input_file(const char* path, FILE*& out) {
  out = nullptr;
  if (int error = name_error(path)) return error;
  if (is_directory(path)) return EISDIR;
  // Binary: a text-mode read would end at a 0x1A byte and fold CR LF; the readers skip
  // carriage returns themselves.
  out = std::fopen(path, "rb");
  if (out == nullptr) return fopen_error(path, errno);
  // A console, a pipe or a device could make a read wait or never end.
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)))) != file_type_disk) {
    std::fclose(out);
    out = nullptr;
    return not_regular_file_error;
  }
  return 0;
}

// Windows offers no table of a thread's own.
void use_own_descriptor_table() {}

// Not done on Windows yet: whether the C runtime gives a missing standard handle's descriptor
// to a later open has not been checked there (Wine cannot show it: its own files take the
// closed descriptors of the Unix process), so nothing stands in for one.
void guard_standard_descriptors() {}

}  // namespace zelkc
