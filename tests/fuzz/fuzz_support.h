// What the fuzz targets share: cutting an input into parts, and the files of one input, which
// the fake platform answers for and which stdio can open as well (the script reader, the
// response file and the analyser's block reads open files themselves, by name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake_platform.h"

namespace zelkc::fuzz {

// Parts of an input are separated by this line; the dictionary holds it, so the fuzzer can
// add and remove parts.
constexpr std::string_view part_separator = "\n%%%%\n";

// The input cut at each separator, into at most max_parts parts (the last one keeps the rest,
// separators included). An empty input is one empty part.
std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t max_parts);

// The part cut at every byte equal to separator; empty pieces are kept.
std::vector<std::string> split_words(std::string_view part, char separator);

// To be called from LLVMFuzzerInitialize. Every input runs in a scratch folder of its own
// process, which is the working directory only while the input runs; a crash, a timeout or an
// out-of-memory report is written meanwhile, so the artifact prefix is made absolute here
// (the current folder when none is given) before libFuzzer reads its flags.
void initialize(int* argc, char*** argv);

// The files of one input. Installs a fresh fake platform whose working directory is the scratch
// folder, and makes that folder the process's working directory too, until destroyed; then the
// files written are removed and the previous working directory comes back.
class files_t {
 public:
  files_t();
  ~files_t();
  files_t(const files_t&) = delete;
  files_t& operator=(const files_t&) = delete;

  // Writes the file (relative to the scratch folder; parents made) both in the fake platform
  // and on disk.
  void put(const std::string& relative, std::string_view bytes);
  fake_platform_t& fake() { return fake_; }
  // The absolute name of a file of the scratch folder.
  std::string absolute(const std::string& relative) const;

 private:
  fake_platform_t fake_;
  scoped_platform_override_t override_;
  std::vector<std::string> written_;
};

// A stream that throws away what is written to it, for the printing half of a target.
FILE* null_output();

}  // namespace zelkc::fuzz
