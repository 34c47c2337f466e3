// The fuzz targets' shared support: parts, words and the per-input files.
#include "fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zelkc::fuzz {

namespace {

namespace fs = std::filesystem;

// The scratch folder, made at the first input and removed at a normal exit. A tmpfs when there
// is one: some targets write a file of more than a megabyte per input. Its name holds the
// process id, so that the folders of processes that died of a finding (or were killed) are
// removed by the next one.
struct scratch_t {
  std::string path;
  // A directory descriptor, opened by the first files_t and reused by later ones to come back.
  int previous_cwd = -1;  // the working directory outside an input

  scratch_t() {
    std::error_code ignored;
    std::string base = fs::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0
                           ? std::string("/dev/shm")
                           : fs::temp_directory_path().string();
    const std::string prefix = "zelkc_fuzz_";
    for (const fs::directory_entry& e : fs::directory_iterator(base, ignored)) {
      const std::string name = e.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      // Signal 0 delivers nothing and only tests the process. ESRCH means it is gone; a failure
      // such as EPERM means it exists, so its folder stays. strtol stops at the "_" after the id
      // and gives 0 for a name without a number, which is skipped.
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        fs::remove_all(e.path(), ignored);
      }
    }
    std::string pattern = base + "/" + prefix + std::to_string(getpid()) + "_XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("zelkc fuzz: mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~scratch_t() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  scratch_t(const scratch_t&) = delete;
  scratch_t& operator=(const scratch_t&) = delete;

  static scratch_t& scratch() {
    static scratch_t s;
    return s;
  }
};

}  // namespace

std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t max_parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  // Stops one part early to leave room for the rest: with max_parts 3 there are at most two cuts.
  // The parts are views into data and live only as long as it does.
  while (parts.size() + 1 < max_parts) {
    size_t at = rest.find(part_separator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + part_separator.size());
  }
  parts.push_back(rest);
  return parts;
}

std::vector<std::string> split_words(std::string_view part, char separator) {
  std::vector<std::string> words;
  for (;;) {
    size_t at = part.find(separator);
    // At the last piece at is npos, and substr takes all that is left. "a,,b" cut at ',' gives
    // "a", "" and "b"; an empty part gives one empty word.
    words.emplace_back(part.substr(0, at));
    if (at == std::string_view::npos) return words;
    part.remove_prefix(at + 1);
  }
}

void initialize(int* argc, char*** argv) {
  // Static because *argv points into these after the function returns.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  std::string cwd = fs::current_path().string();
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      size_t n = std::strlen(flag);
      if (arg.compare(0, n, flag) != 0) continue;
      has_prefix = true;
      // In /w, "-artifact_prefix=out/" becomes "-artifact_prefix=/w/out/"; an empty or absolute
      // value stays as given.
      if (arg.size() > n && arg[n] != '/') arg = std::string(flag) + cwd + "/" + arg.substr(n);
    }
    texts.push_back(arg);
  }
  if (!has_prefix) texts.push_back("-artifact_prefix=" + cwd + "/");
  // Pointers are taken only once texts is complete, since growing the vector can move the strings.
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

// override_ refers to fake_, so fake_ must stay declared first: it is then built before override_
// and destroyed after it.
files_t::files_t() : override_(fake_) {
  scratch_t& s = scratch_t::scratch();
  if (s.previous_cwd < 0) s.previous_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (s.previous_cwd < 0 || chdir(s.path.c_str()) != 0) {
    std::perror("zelkc fuzz: cannot enter the scratch folder");
    std::abort();
  }
  fake_.add_dir(s.path);
  if (fake_.change_cwd(s.path) != 0) std::abort();
}

files_t::~files_t() {
  // Only files are removed here; folders made by put stay until the scratch folder goes.
  for (const std::string& name : written_) unlink(name.c_str());
  if (fchdir(scratch_t::scratch().previous_cwd) != 0) std::abort();
}

std::string files_t::absolute(const std::string& relative) const {
  return scratch_t::scratch().path + "/" + relative;
}

void files_t::put(const std::string& relative, std::string_view bytes) {
  std::string name = absolute(relative);
  fake_.add_file(name, std::string(bytes));
  std::error_code ignored;
  // An error here is not lost: the file then fails to open, and the check after close reports it.
  fs::create_directories(fs::path(name).parent_path(), ignored);
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches a late write error.
  out.close();
  if (!out) {
    std::fprintf(stderr, "zelkc fuzz: cannot write %s\n", name.c_str());
    std::abort();
  }
  written_.push_back(name);
}

FILE* null_output() {
  static FILE* out = std::fopen("/dev/null", "w");
  return out;
}

}  // namespace zelkc::fuzz
