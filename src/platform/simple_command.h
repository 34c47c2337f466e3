// Build commands that need no shell: the text rules by which the process runner
// (process_runner_posix.cpp) starts a command's program directly instead of through /bin/sh -c,
// and the environment /bin/sh would hand that program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelkc {

// True when the shell would run command as one program with its blank-separated words as
// arguments, doing nothing else on the way; words then holds them, the program first. False
// (words untouched) when the command needs the shell:
// - it holds a character that means something to the shell: a quote, '$', '`', '\', a
//   wildcard ('*', '?', '[', ']'), a redirection ('<', '>'), ';', '&', '|', parentheses,
//   braces, '#', '~', '!', '^' (the old Bourne shell's pipe) or a line end;
// - its first word holds '=' (a variable assignment);
// - its first word is a command or keyword the shell has of its own (cd, echo, exit, if, ...,
//   those of dash and of bash);
// - it has no word at all.
// Words are split at blanks and tabs, as the shell splits them.
bool split_simple_command(std::string_view command, std::vector<std::string>& words);

// The environment /bin/sh (dash) passes on to a program it starts, given the one it was
// started with and what its PWD will be: only entries NAME=value with a valid shell name
// (letters, digits and '_', not starting with a digit), the last value of a repeated name, IFS
// reset to blank, tab and line end, OPTIND to 1, PPID to parent_pid (the shell's parent), PWD
// set to pwd (added when missing). Entries keep their first place; the shell's own order
// differs, which no program can rely on.
std::vector<std::string> shell_exported_environment(const char* const* environment,
                                                    const std::string& pwd,
                                                    const std::string& parent_pid);

}  // namespace zelkc
