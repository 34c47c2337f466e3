// Tests of the rules that let a build command start without the shell, and of the environment
// the shell would pass on.
#include "platform/simple_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelkc {
namespace {

struct split_case_t {
  const char* command;
  std::vector<std::string> words;  // empty: the command needs the shell
};

const split_case_t split_cases[] = {
    {"gcc -c a.c -o a.o", {"gcc", "-c", "a.c", "-o", "a.o"}},
    {"  touch\tout/x.o  ", {"touch", "out/x.o"}},
    {"./tools/gen.sh -DX=1 a,b %c @d +e :f",
     {"./tools/gen.sh", "-DX=1", "a,b", "%c", "@d", "+e", ":f"}},
    {"/usr/bin/env", {"/usr/bin/env"}},
    {"cc a\rb", {"cc", "a\rb"}},  // a carriage return is no blank to the shell
    {"printenv", {"printenv"}},
    {"echoes x", {"echoes", "x"}},  // only the exact name is the shell's
    {"Echo x", {"Echo", "x"}},
    // Characters the shell would act on.
    {"cc 'a b'", {}},
    {"cc \"a\"", {}},
    {"cc $HOME", {}},
    {"cc `date`", {}},
    {"cc a\\ b", {}},
    {"cc *.c", {}},
    {"cc a?.c", {}},
    {"cc [ab].c", {}},
    {"cc a]", {}},
    {"cc < in", {}},
    {"cc > out", {}},
    {"cc; ls", {}},
    {"cc & ls", {}},
    {"cc | ls", {}},
    {"(cc)", {}},
    {"cc a{b,c}", {}},
    {"cc # comment", {}},
    {"cc ~/a", {}},
    {"! cc", {}},
    {"cc ^ ls", {}},
    {"cc\nls", {}},
    // An assignment, words the shell has of its own, nothing at all.
    {"CC=gcc make", {}},
    {"=x", {}},
    {"echo hi", {}},
    {"cd sub", {}},
    {"exit 3", {}},
    {"test -f x", {}},
    {"true", {}},
    {"kill 1", {}},
    {"if", {}},
    {"source x", {}},
    {".", {}},
    {":", {}},
    {"", {}},
    {" \t ", {}},
};

TEST(SimpleCommand, SplitsPlainWordsAndLeavesTheRestToTheShell) {
  for (const split_case_t& c : split_cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> words{"untouched"};
    bool simple = split_simple_command(c.command, words);
    EXPECT_EQ(simple, !c.words.empty());
    if (simple) {
      EXPECT_EQ(words, c.words);
    } else {
      EXPECT_EQ(words, std::vector<std::string>{"untouched"});
    }
  }
}

TEST(SimpleCommand, EnvironmentIsWhatTheShellPassesOn) {
  const char* inherited[] = {"PATH=/usr/bin:/bin",
                             "A-B=dropped",
                             "9X=dropped",
                             "NO_VALUE",
                             "=dropped",
                             "D=1",
                             "_ok=3",
                             "D=2",
                             "IFS=x",
                             "OPTIND=7",
                             "PPID=1",
                             "PWD=/old",
                             "LINENO=5",
                             "EMPTY=",
                             nullptr};
  std::vector<std::string> expected = {"PATH=/usr/bin:/bin", "D=2",      "_ok=3",
                                       "IFS= \t\n",          "OPTIND=1", "PPID=42",
                                       "PWD=/here",          "LINENO=5", "EMPTY="};
  EXPECT_EQ(shell_exported_environment(inherited, "/here", "42"), expected);
}

TEST(SimpleCommand, MissingPwdIsAdded) {
  const char* inherited[] = {"HOME=/h", nullptr};
  std::vector<std::string> expected = {"HOME=/h", "PWD=/here"};
  EXPECT_EQ(shell_exported_environment(inherited, "/here", "42"), expected);
}

}  // namespace
}  // namespace zelkc
