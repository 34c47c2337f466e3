// compile_and_run: the outermost scope, one parse with every check, then the run.
#include "script/compile_and_run.h"

#include <memory>

#include "engine/scope.h"
#include "script/script_parser.h"

namespace zelkc {

int32_t compile_and_run(const pp_text_t& text, builtin_registry_t& registry, bool compile_only) {
  auto outermost = std::make_unique<scope_t>(nullptr);
  auto parser = std::make_unique<script_parser_t>(text, registry, *outermost);
  if (parser->parse() != parse_ok) return compile_failed;
  // A halt simply ends the run; the exit status is the script's exit code.
  if (!compile_only) (void)outermost->execute();
  return 0;
}

}  // namespace zelkc
