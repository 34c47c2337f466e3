// Files for unit tests on every platform: a fresh temporary directory that goes away with its
// contents, and the text a function writes to a stream. Header-only; tests alone include it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>

namespace zelkc::test {

class temp_dir_t {
 public:
  // A new directory below the system's temporary folder; the process ends if none can be
  // made, since no test could go on.
  explicit temp_dir_t(const std::string& prefix) {
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path(error) / (prefix + std::to_string(random()));
      if (!error && std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    std::abort();
  }
  ~temp_dir_t() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temp_dir_t(const temp_dir_t&) = delete;
  temp_dir_t& operator=(const temp_dir_t&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Everything write puts into the stream it is handed, byte for byte (the stream is a binary
// file in a temporary directory, so no line end is translated).
inline std::string stream_output(const std::function<void(FILE*)>& write) {
  temp_dir_t dir("zelkc_stream_");
  const std::string name = (dir.path() / "out").string();
  FILE* f = std::fopen(name.c_str(), "w+b");
  if (f == nullptr) std::abort();
  write(f);
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
  std::fclose(f);
  return text;
}

}  // namespace zelkc::test
