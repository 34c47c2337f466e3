// When a build command needs no shell, and what the shell would have given its program.
#include "platform/simple_command.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace zelkc {

namespace {

// Characters by which the shell would do more than start one program with the words as they
// stand. Braces, '!' and '^' are listed although dash takes most of their uses literally: bash,
// which may be /bin/sh too, expands braces, and a command that holds them is rare enough to
// leave to the shell.
constexpr std::string_view shell_characters = "\"'`$\\*?[]<>;&|(){}#~!^\n";

// The commands and keywords of dash and of bash, sorted for the search: the shell runs these
// itself, or differently from a program of the same name (echo, test, kill), or they are no
// command at all (if, do).
// clang-format off
constexpr std::string_view shell_own_words[] = {
  ".", ":", "alias", "bg", "bind", "break", "builtin", "caller", "case", "cd", "chdir",
  "command", "compgen", "complete", "compopt", "continue", "coproc", "declare", "dirs",
  "disown", "do", "done", "echo", "elif", "else", "enable", "esac", "eval", "exec", "exit",
  "export", "false", "fc", "fg", "fi", "for", "function", "getopts", "hash", "help", "history",
  "if", "in", "jobs", "kill", "let", "local", "login", "logout", "mapfile", "newgrp", "popd",
  "printf", "pushd", "pwd", "read", "readarray", "readonly", "return", "select", "set", "shift",
  "shopt", "source", "suspend", "test", "then", "time", "times", "trap", "true", "type",
  "typeset", "ulimit", "umask", "unalias", "unset", "until", "wait", "while",
};
// clang-format on

constexpr bool sorted_words() {
  for (size_t i = 1; i < std::size(shell_own_words); ++i) {
    if (!(shell_own_words[i - 1] < shell_own_words[i])) return false;
  }
  return true;
}
static_assert(sorted_words(), "shell_own_words is searched by halves");

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_name_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// The length of the valid shell name that entry starts with, when '=' follows it; else 0.
size_t name_length(const char* entry) {
  if (!is_name_start(entry[0])) return 0;
  size_t n = 1;
  while (is_name_char(entry[n])) ++n;
  return entry[n] == '=' ? n : 0;
}

}  // namespace

bool split_simple_command(std::string_view command, std::vector<std::string>& words) {
  if (command.find_first_of(shell_characters) != std::string_view::npos) return false;
  std::vector<std::string> found;
  size_t i = 0;
  while (i < command.size()) {
    if (is_blank(command[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < command.size() && !is_blank(command[i])) ++i;
    found.emplace_back(command.substr(start, i - start));
  }
  if (found.empty() || found[0].find('=') != std::string::npos) return false;
  if (std::binary_search(std::begin(shell_own_words), std::end(shell_own_words),
                         std::string_view(found[0])))
    return false;
  words = std::move(found);
  return true;
}

std::vector<std::string> shell_exported_environment(const char* const* environment,
                                                    const std::string& pwd,
                                                    const std::string& parent_pid) {
  std::vector<std::string> out;
  std::unordered_map<std::string, size_t> place;  // name -> index in out
  auto set = [&out, &place](std::string_view name, std::string entry) {
    auto [it, added] = place.try_emplace(std::string(name), out.size());
    if (added) {
      out.push_back(std::move(entry));
    } else {
      out[it->second] = std::move(entry);
    }
  };
  for (const char* const* e = environment; *e != nullptr; ++e) {
    size_t n = name_length(*e);
    if (n == 0) continue;
    std::string_view name(*e, n);
    if (name == "IFS") {
      set(name, "IFS= \t\n");
    } else if (name == "OPTIND") {
      set(name, "OPTIND=1");
    } else if (name == "PPID") {
      set(name, "PPID=" + parent_pid);
    } else if (name == "PWD") {
      set(name, "PWD=" + pwd);
    } else {
      set(name, std::string(*e));
    }
  }
  if (place.find("PWD") == place.end()) out.push_back("PWD=" + pwd);
  return out;
}

}  // namespace zelkc
