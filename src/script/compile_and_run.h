// The compile step of a run: parses the preprocessed text into a program tree (all checks run
// inside the parse) and, unless only a check was asked for, runs it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/builtin_registry.h"
#include "engine/scope.h"
#include "preprocessor/pp_text.h"
#include "script/script_parser.h"

namespace zelkc {

constexpr int32_t compile_failed = 4;

// A run's program tree: the outermost scope and the parser that built it, destroyed first.
struct program_t {
  std::unique_ptr<scope_t> outermost;
  std::unique_ptr<script_parser_t> parser;
};

// 4 when the script does not compile (the first error has been printed), otherwise 0. The tree
// is freed before the call returns, unless keep is given: it then receives the tree whole
// (the process is about to end, see driver_main).
[[nodiscard]] int32_t compile_and_run(const pp_text_t& text, builtin_registry_t& registry,
                                      bool compile_only, program_t* keep = nullptr);

}  // namespace zelkc
