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

int32_t run_direct(platform_t& platform, const std::string& command) {
  size_t start = 0;
  while (start < command.size() && is_space(command[start])) ++start;
  if (start == command.size()) return -1;
  size_t end = start;
  while (end < command.size() && !is_space(command[end])) ++end;
  const std::string_view text(command);
  const std::string_view name = text.substr(start, end - start);
  const std::string_view arguments = text.substr(end);
  const bool own = std::find(std::begin(interpreter_commands), std::end(interpreter_commands),
                             name) != std::end(interpreter_commands);
  if (own || arguments.find_first_of("<>|") != std::string_view::npos)
    return platform.run_shell(command);
  return platform.run_program(std::string(name), std::string(text.substr(start)));
}

int32_t runner_choice_t::run(platform_t& platform, const std::string& command) {
  if (runner_ == runner_t::unset) {
    if (platform.os_family() == os_family_t::windows_other) {
      diag("Zelk4: Win9X family detected. Zelk4 designed for more powerful platforms\n");
      runner_ = runner_t::direct;
    } else {
      runner_ = runner_t::interpreter;
    }
  }
  if (runner_ == runner_t::direct) return run_direct(platform, command);
  return platform.run_shell(command);
}

}  // namespace zelkc
