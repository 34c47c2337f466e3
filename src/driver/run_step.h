// The run step: builds the registry, then prints the API, or chooses the input, preprocesses
// it and dumps or compiles and runs it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "core/string_list.h"
#include "driver/driver.h"
#include "driver/option.h"
#include "make/build_settings.h"
#include "preprocessor/pp_symbol_table.h"

namespace zelkc {

// The driver's own options, shared by the command line and every response file.
struct driver_options_t {
  value_option_t file{"-f"};
  value_option_t search_file{"-sf"};
  flag_option_t api{"-api"};
  flag_option_t pre{"-pre"};
  flag_option_t compile_only{"-c"};
  number_option_t jobs{"-j", 1024};
  flag_option_t keep_going{"-k"};
  flag_option_t dry_run{"-n"};
  flag_option_t explain{"-explain"};

  // The build options as the make engine takes them ("-j 0" becomes the processor count).
  build_settings_t build_settings() const;
  // Where a planned build writes its compilation database and its graph (build_plan.h).
  value_option_t compdb{"-compdb"};
  value_option_t graph{"-graph"};
  // The include analyser's scan cache file (cpp_scan_cache.h).
  value_option_t scan_cache{"-scan-cache"};
};

// What the options say to the script itself: its arguments (-a sets, -aa appends, in the order
// given) and the recorded command line.
struct script_inputs_t {
  struct arg_t {
    bool append;
    string_t name;
    string_t value;
  };
  std::vector<arg_t> args;
  string_list_t recorded_cmd_line;
};

// The status of the stage that failed (2 no input, 3 preprocessing, 4 compile), else the
// script's exit code. The run's state (run_context_t) lives exactly as long as this call: it is
// torn down, output files closed first, on every way out; with keep, only the output files are
// closed and the rest goes to *keep (see driver_main).
[[nodiscard]] int32_t run_step(const driver_options_t& options, pp_symbol_table_t& symbols,
                               const script_inputs_t& inputs, run_remains_ptr_t* keep = nullptr);

}  // namespace zelkc
