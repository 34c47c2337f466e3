// compile_and_run: the outermost scope, one parse with every check, then the run.
#include "script/compile_and_run.h"

#include <memory>

namespace zelkc {

int32_t compile_and_run(const pp_text_t& text, builtin_registry_t& registry, bool compile_only,
                        program_t* keep) {
  program_t program;
  program.outermost = std::make_unique<scope_t>(nullptr);
  program.parser = std::make_unique<script_parser_t>(text, registry, *program.outermost);
  int32_t status = 0;
  if (program.parser->parse() != parse_ok) {
    status = compile_failed;
  } else if (!compile_only) {
    // A halt simply ends the run; the exit status is the script's exit code.
    (void)program.outermost->execute();
  }
  if (keep != nullptr) *keep = std::move(program);
  return status;
}

}  // namespace zelkc
