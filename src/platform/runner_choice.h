// The command runner's choice between the command interpreter and the direct runner, made
// from the platform's version query on the first command of a run, and the direct runner
// itself. Platform-independent: it asks only platform_t, so the fake can play every answer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zelkc {

class runner_choice_t {
 public:
  // Runs one build command and returns its status (as platform_t::run_shell or run_program
  // report it; -1 when nothing could be run). The first call asks the version query: the
  // NT family and POSIX get the command interpreter; any other answer prints the Win9X
  // warning, once, and gets the direct runner for the rest of the run.
  int32_t run(platform_t& platform, const std::string& command);

 private:
  enum class runner_t { unset, interpreter, direct };
  runner_t runner_ = runner_t::unset;
};

// The direct runner: a command whose first word is one of the interpreter's own commands,
// or whose arguments hold '<', '>' or '|', goes to the interpreter whole; any other is the
// program named by its first word, started without one. White space alone runs nothing.
int32_t run_direct(platform_t& platform, const std::string& command);

}  // namespace zelkc
