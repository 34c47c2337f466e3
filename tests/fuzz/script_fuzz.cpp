// Fuzz target of the script front end: each part of the input is a block of preprocessed text
// (from three files, at various lines, as includes and directives cut a real text), parsed
// and checked against every built-in in compile-only mode. Never run: a fuzzed script could
// call sys_remove.
#include <cstddef>
#include <cstdint>

#include "builtins/families.h"
#include "builtins/run_context.h"
#include "core/diag.h"
#include "engine/builtin_registry.h"
#include "fuzz_support.h"
#include "preprocessor/pp_text.h"
#include "script/compile_and_run.h"

using namespace zelkc;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const files[] = {"main.4zk", "lib.4zk", "inc/deep.4zk"};
  pp_text_t text;
  uint32_t line = 1;
  size_t index = 0;
  for (std::string_view part : fuzz::split_parts(data, size, 16)) {
    text.begin_file(files[index++ % 3]);
    text.begin_block(line);
    for (char c : part) text.append_char(c);
    text.end_file();
    line += 7;
  }
  // Nothing runs, so nothing should reach a file; should it, it finds the fake platform.
  fuzz::files_t no_files;
  run_context_t run;
  builtin_registry_t registry(all_builtin_families(), &run);
  scoped_diag_capture_t messages;
  (void)compile_and_run(text, registry, /*compile_only=*/true);
  return 0;
}
