// Fixtures of the preprocessor tests: a temporary folder that is the working directory while
// a test runs, so file names in messages stay short, and a whole preprocessing run over
// inline text that returns the -pre dump, the captured diagnostics and the result code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/test_files.h"
#include "preprocessor/pp_symbol_table.h"
#include "preprocessor/pp_text.h"

namespace zelkc {

class pp_temp_dir_t {
 public:
  pp_temp_dir_t();
  ~pp_temp_dir_t();
  pp_temp_dir_t(const pp_temp_dir_t&) = delete;
  pp_temp_dir_t& operator=(const pp_temp_dir_t&) = delete;

  // Writes the bytes to the relative path, creating parent folders.
  void write(const std::string& path, const std::string& bytes) const;
  void make_dir(const std::string& path) const;

 private:
  std::filesystem::path previous_cwd_;
  test::temp_dir_t dir_;  // removed after the destructor has left it
  std::filesystem::path root_;
};

struct pp_run_t {
  int32_t code = 0;
  std::string dump;    // dump_pp_text of the whole text, also after a failure
  std::string errors;  // everything written to the diagnostic sink
};

std::string dump_to_string(const pp_text_t& text);

// Writes main.4zk with the source (inside an existing pp_temp_dir_t) and preprocesses it.
pp_run_t preprocess_source(const std::string& source, pp_symbol_table_t& symbols);
pp_run_t preprocess_source(const std::string& source);
// Preprocesses a file already written.
pp_run_t preprocess_file(const char* file_name, pp_symbol_table_t& symbols);

}  // namespace zelkc
