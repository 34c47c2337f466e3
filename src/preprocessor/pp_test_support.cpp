// Fixtures of the preprocessor tests.
#include "preprocessor/pp_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/diag.h"
#include "preprocessor/preprocess.h"

namespace zelkc {

// Gives tests a scratch working directory and turns a preprocessing run into strings. The
// destructor restores the previous directory before the member that owns the folder is destroyed.
// Inline source is written to main.4zk in the current directory, then takes the same path as a
// file already there.
pp_temp_dir_t::pp_temp_dir_t()
    : previous_cwd_(std::filesystem::current_path()), dir_("zelkc_pp_"), root_(dir_.path()) {
  std::filesystem::current_path(root_);
}

pp_temp_dir_t::~pp_temp_dir_t() { std::filesystem::current_path(previous_cwd_); }

void pp_temp_dir_t::write(const std::string& path, const std::string& bytes) const {
  std::filesystem::path full = root_ / path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void pp_temp_dir_t::make_dir(const std::string& path) const {
  std::filesystem::create_directories(root_ / path);
}

std::string dump_to_string(const pp_text_t& text) {
  return test::stream_output([&text](FILE* out) { dump_pp_text(text, out); });
}

pp_run_t preprocess_file(const char* file_name, pp_symbol_table_t& symbols) {
  pp_run_t run;
  pp_text_t text;
  {
    // The capture ends with this block, so its text is copied out first.
    scoped_diag_capture_t capture;
    run.code = preprocess_main_file(file_name, symbols, text);
    run.errors = capture.text();
  }
  run.dump = dump_to_string(text);
  return run;
}

pp_run_t preprocess_source(const std::string& source, pp_symbol_table_t& symbols) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // run opens the file.
  std::ofstream("main.4zk", std::ios::binary) << source;
  return preprocess_file("main.4zk", symbols);
}

pp_run_t preprocess_source(const std::string& source) {
  pp_symbol_table_t symbols;
  return preprocess_source(source, symbols);
}

}  // namespace zelkc
