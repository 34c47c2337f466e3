// Fuzz target of the preprocessor: the input's first part is the main script, the others the
// files it can include (next to it, and in the two include paths); it is preprocessed as a
// run does and printed as -pre prints it.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/diag.h"
#include "fuzz_support.h"
#include "preprocessor/pp_symbol_table.h"
#include "preprocessor/pp_text.h"
#include "preprocessor/preprocess.h"

using namespace zelkc;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // "a.4zk" and "c.4zk" are found through the include paths, "b.4zk" next to the main script.
  static const char* const names[] = {"main.4zk", "b.4zk", "inc/a.4zk", "inc/sub/c.4zk"};
  fuzz::files_t files;
  std::vector<std::string_view> parts = fuzz::split_parts(data, size, std::size(names));
  for (size_t i = 0; i < parts.size(); ++i) files.put(names[i], parts[i]);

  pp_symbol_table_t symbols;
  (void)symbols.define(predefined_symbol, nullptr, "<ZELK4 initialization>", 0);
  (void)symbols.define("FUZZ", "1", "<fuzz>", 0);
  symbols.add_include_path("inc");
  symbols.add_include_path(files.absolute("inc/sub").c_str());
  pp_text_t text;
  {
    scoped_diag_capture_t messages;
    (void)preprocess_main_file("main.4zk", symbols, text);
  }
  dump_pp_text(text, fuzz::null_output());
  return 0;
}
