// The compile step of a run: parses the preprocessed text into a program tree (all checks run
// inside the parse) and, unless only a check was asked for, runs it.
#pragma once

#include <cstdint>

#include "engine/builtin_registry.h"
#include "preprocessor/pp_text.h"

namespace zelkc {

constexpr int32_t compile_failed = 4;

// 4 when the script does not compile (the first error has been printed), otherwise 0.
[[nodiscard]] int32_t compile_and_run(const pp_text_t& text, builtin_registry_t& registry,
                                      bool compile_only);

}  // namespace zelkc
