// The runner choice and the direct runner: the interpreter's own commands have no program
// file to start, and redirections and pipes need the interpreter to set them up.
#include "platform/runner_choice.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "core/diag.h"

namespace zelkc {

namespace {

// Compared exactly: "Echo" is not the interpreter's echo here.
constexpr std::string_view interpreter_commands[] = {
    "cd",  "chdir", "cls",  "copy",   "ctty",   "date", "del",    "erase",
    "dir", "mkdir", "path", "prompt", "rmdir",  "rd",   "rename", "ren",
    "set", "time",  "type", "ver",    "verify", "vol",  "echo"};
static_assert(std::size(interpreter_commands) == 23);

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

direct_command_t read_direct_command(const std::string& command) {
  direct_command_t out;
  size_t start = 0;
  while (start < command.size() && is_space(command[start])) ++start;
  if (start == command.size()) return out;
  size_t end = start;
  while (end < command.size() && !is_space(command[end])) ++end;
  const std::string_view text(command);
  const std::string_view name = text.substr(start, end - start);
  const std::string_view arguments = text.substr(end);
  const bool own = std::find(std::begin(interpreter_commands), std::end(interpreter_commands),
                             name) != std::end(interpreter_commands);
  if (own || arguments.find_first_of("<>|") != std::string_view::npos) {
    out.kind = direct_command_t::kind_t::interpreter;
    return out;
  }
  out.kind = direct_command_t::kind_t::program;
  out.program = std::string(name);
  out.command_line = std::string(text.substr(start));
  return out;
}

int32_t run_direct(platform_t& platform, const std::string& command) {
  direct_command_t direct = read_direct_command(command);
  switch (direct.kind) {
    case direct_command_t::kind_t::nothing:
      return -1;
    case direct_command_t::kind_t::interpreter:
      return platform.run_shell(command);
    case direct_command_t::kind_t::program:
      break;
  }
  return platform.run_program(direct.program, direct.command_line);
}

command_runner_t runner_choice_t::choose(platform_t& platform) {
  if (state_ == state_t::unset) {
    if (platform.os_family() == os_family_t::windows_other) {
      diag("Zelk4: Win9X family detected. Zelk4 designed for more powerful platforms\n");
      state_ = state_t::direct;
    } else {
      state_ = state_t::interpreter;
    }
  }
  return state_ == state_t::direct ? command_runner_t::direct : command_runner_t::interpreter;
}

int32_t runner_choice_t::run(platform_t& platform, const std::string& command) {
  if (choose(platform) == command_runner_t::direct) return run_direct(platform, command);
  return platform.run_shell(command);
}

}  // namespace zelkc
