// The command runner's choice between the command interpreter and the direct runner, made
// from the platform's version query on the first command of a run, and the direct runner
// itself. Platform-independent: it asks only platform_t, so the fake can play every answer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zelkc {

enum class command_runner_t { interpreter, direct };

// One run's choice (run_context_t holds it; runner_options_t hands it to the process runner).
class runner_choice_t {
 public:
  // The runner of this run. The first call asks the version query: the NT family and POSIX
  // get the command interpreter; any other answer prints the Win9X warning, once, and gets
  // the direct runner for the rest of the run.
  command_runner_t choose(platform_t& platform);
  // Runs one build command with the chosen runner and returns its status (as
  // platform_t::run_shell or run_program report it; -1 when nothing could be run).
  int32_t run(platform_t& platform, const std::string& command);

 private:
  enum class state_t { unset, interpreter, direct };
  state_t state_ = state_t::unset;
};

// How the direct runner takes one command.
struct direct_command_t {
  enum class kind_t {
    nothing,      // white space alone: nothing runs, the status is -1
    interpreter,  // one of the interpreter's own commands, or '<', '>' or '|' in the arguments
    program,      // the program named by the first word, started without the interpreter
  };
  kind_t kind = kind_t::nothing;
  std::string program;       // the command name
  std::string command_line;  // the command from its name on, as the program's command line
};

direct_command_t read_direct_command(const std::string& command);

// The direct runner on platform_t: a command whose first word is one of the interpreter's own
// commands, or whose arguments hold '<', '>' or '|', goes to the interpreter whole; any other
// is the program named by its first word, started without one. White space alone runs nothing.
int32_t run_direct(platform_t& platform, const std::string& command);

}  // namespace zelkc
