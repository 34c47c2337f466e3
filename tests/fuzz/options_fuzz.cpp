// Fuzz target of the option sources: the input's first part is the command line (its words cut
// at NUL bytes, which no argument can hold), the next two are the response files r.rsp and
// s.rsp, the last the value of ZELK4. Every source is read as a run reads it, and the run
// stops there: no script is chosen, let alone run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/diag.h"
#include "driver/driver.h"
#include "driver/help_screen.h"
#include "driver/run_step.h"
#include "fuzz_support.h"
#include "preprocessor/pp_symbol_table.h"

using namespace zelkc;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts = fuzz::split_parts(data, size, 4);
  fuzz::files_t files;
  if (parts.size() > 1) files.put("r.rsp", parts[1]);
  if (parts.size() > 2) files.put("s.rsp", parts[2]);
  // An environment value ends at its first NUL.
  if (parts.size() > 3)
    files.fake().set_env("ZELK4", std::string(parts[3].substr(0, parts[3].find('\0'))));

  std::vector<std::string> words = fuzz::split_words(parts[0], '\0');
  std::vector<const char*> argv{"zelkc"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  {
    scoped_diag_capture_t messages;
    (void)asks_for_help(argc, argv.data());
    pp_symbol_table_t symbols;
    driver_options_t options;
    script_inputs_t inputs;
    (void)driver_read_options(argc, argv.data(), symbols, options, inputs);
  }
  return 0;
}
