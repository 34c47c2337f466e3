// Tests of the compilation database writer: which names are sources, how build commands are
// split into the compile command's words, JSON quoting and the whole file.
#include "make/compdb_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelkc {
namespace {

using words_t = std::vector<std::string>;

// Checks the database writer from its parts to the whole: source names, command splitting, JSON
// quoting, then complete files. The table-driven tests run in memory and put each row's input in a
// SCOPED_TRACE, so a failure names its row. The last two tests give the written file to outside
// programs, Python and clang-check, through std::system, and skip themselves when the program
// cannot be run. Both write under the temporary folder and remove their files at the end.
TEST(CompdbWriter, KnowsTheSourcesGccCompilesAsCOrCpp) {
  struct case_t {
    const char* name;
    bool source;
  } cases[] = {
      // clang-format off
      {"a.c", true},      {"src/a.cc", true},   {"a.cp", true},      {"a.cxx", true},
      {"a.cpp", true},    {"a.CPP", true},      {"a.c++", true},     {"a.C", true},
      {"a.h", false},     {"a.hpp", false},     {"a.o", false},      {"a.Cpp", false},
      {"a.c.in", false},  {"c", false},         {"dir.c/a", false},  {"dir.c\\a", false},
      {".c", true},       {"a.", false},        {"", false},
      // clang-format on
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_c_or_cpp_source(c.name), c.source);
  }
}

// Several rows differ in one detail that changes the result. 2>err.txt loses its digit while "2">x
// keeps it, and an assignment is dropped before gcc but X=1 after gcc stays an argument.
TEST(CompdbWriter, TakesTheSimpleCommandThatNamesTheSource) {
  struct case_t {
    const char* command;
    // The source is given as the shell would deliver it, so my file.c has to match both the quoted
    // and the backslashed spelling in the command.
    const char* source;
    words_t words;
  } cases[] = {
      // clang-format off
      {"gcc -c a.c -o a.o", "a.c", {"gcc", "-c", "a.c", "-o", "a.o"}},
      {"mkdir -p out && gcc -c src/a.c -o out/a.o", "src/a.c",
       {"gcc", "-c", "src/a.c", "-o", "out/a.o"}},
      {"gcc -c a.c; echo done", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c a.c|tee log || true", "a.c", {"gcc", "-c", "a.c"}},
      {"(cd . && g++ -c a.cpp)", "a.cpp", {"g++", "-c", "a.cpp"}},
      {"echo a.c.bak & gcc -c a.c", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c 'my file.c' -o x.o", "my file.c", {"gcc", "-c", "my file.c", "-o", "x.o"}},
      {"gcc -c my\\ file.c", "my file.c", {"gcc", "-c", "my file.c"}},
      {"gcc -DMSG=\"a \\\"b\\\" \\x\" -c a.c", "a.c", {"gcc", "-DMSG=a \"b\" \\x", "-c", "a.c"}},
      {"gcc -D'X=\"1\"' -c a.c", "a.c", {"gcc", "-DX=\"1\"", "-c", "a.c"}},
      {"gcc \"\" -c a.c", "a.c", {"gcc", "", "-c", "a.c"}},
      {"gcc -c \"$SRC\" a.c `x`", "a.c", {"gcc", "-c", "$SRC", "a.c", "`x`"}},
      {"gcc -c a.c 2>err.txt >out.txt", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c a.c 2> err.txt < /dev/null", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c a.c>a.log 2>&1", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c a.c \"2\">x", "a.c", {"gcc", "-c", "a.c", "2"}},
      {"CCACHE_DISABLE=1 LANG=C gcc -c a.c", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc X=1 -c a.c", "a.c", {"gcc", "X=1", "-c", "a.c"}},
      {"gcc -c \\\n  a.c", "a.c", {"gcc", "-c", "a.c"}},
      {"echo start\ngcc -c a.c", "a.c", {"gcc", "-c", "a.c"}},
      {"gcc -c a.c # a.c again", "a.c", {"gcc", "-c", "a.c"}},
      {"\tgcc\t-c a.c  ", "a.c", {"gcc", "-c", "a.c"}},
      // clang-format on
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.command);
    words_t words;
    // ASSERT ends the test on a row that gives false, so words is compared only after a successful
    // call.
    ASSERT_TRUE(compile_arguments(c.command, c.source, words));
    EXPECT_EQ(words, c.words);
  }
}

// Two causes of false are covered. Some lines split but hold no word equal to the source, such as
// a.c.bak or a line that is all comment. Others end in an open quote or a backslash and fail as a
// whole, even where a.c already stood as a complete word.
TEST(CompdbWriter, FindsNoCompileCommandWhereNoneNamesTheSourceOrTheLineDoesNotSplit) {
  struct case_t {
    const char* command;
    const char* source;
  } cases[] = {
      // clang-format off
      {"gcc -c b.c", "a.c"},
      {"gcc -c a.c.bak", "a.c"},
      {"gcc -c xa.c", "a.c"},
      {"gcc -c a.c 2> a.c", "b.c"},
      {"gcc -o a a.o", "a.c"},
      {"# gcc -c a.c", "a.c"},
      {"gcc -c 'a.c", "a.c"},
      {"gcc -c \"a.c", "a.c"},
      {"gcc -c a.c \\", "a.c"},
      {"", "a.c"},
      // clang-format on
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.command);
    words_t words;
    EXPECT_FALSE(compile_arguments(c.command, c.source, words));
  }
}

TEST(CompdbWriter, QuotesJsonStrings) {
  struct case_t {
    // The table holds std::string rather than const char* because one row contains a NUL byte,
    // which would end a C string early.
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"src/a.c", "\"src/a.c\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\src\\a.c", "\"C:\\\\src\\\\a.c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("a\x01\x1f", 3) + std::string(1, '\0'), "\"a\\u0001\\u001f\\u0000\""},
      {"caf\xc3\xa9 \x7f /", "\"caf\xc3\xa9 \x7f /\""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_quoted(c.text), c.quoted);
  }
}

TEST(CompdbWriter, WritesOneEntryPerCompiledSourceInPlanOrder) {
  std::vector<plan_node_t> nodes = {
      {"out/calc",
       {"out/main.o", "out/util.o"},
       {"gcc -o out/calc out/main.o out/util.o"},
       true,
       "/p"},
      {"out/main.o",
       {"app/main.c", "include/calc.h"},
       {"mkdir -p out", "gcc -Iinclude -c app/main.c -o out/main.o"},
       true,
       "/p"},
      {"app/main.c", {}, {}, false, "/p"},
      {"gen/table.h", {"gen/table.c.in"}, {"./mk gen/table.c.in > gen/table.h"}, false, "/p"},
      {"out/odd.o", {"odd.c"}, {"cp prebuilt.o out/odd.o"}, false, "/p"},
      {"out/util.o", {"lib/util.cpp"}, {"g++ -c lib/util.cpp -o out/util.o"}, false, "/q \"x\""},
  };
  EXPECT_EQ(compdb_text(nodes),
            "[\n"
            "  {\n"
            "    \"directory\": \"/p\",\n"
            "    \"file\": \"app/main.c\",\n"
            "    \"output\": \"out/main.o\",\n"
            "    \"arguments\": [\"gcc\", \"-Iinclude\", \"-c\", \"app/main.c\", \"-o\", "
            "\"out/main.o\"]\n"
            "  },\n"
            "  {\n"
            "    \"directory\": \"/q \\\"x\\\"\",\n"
            "    \"file\": \"lib/util.cpp\",\n"
            "    \"output\": \"out/util.o\",\n"
            "    \"arguments\": [\"g++\", \"-c\", \"lib/util.cpp\", \"-o\", \"out/util.o\"]\n"
            "  }\n"
            "]\n");
}

TEST(CompdbWriter, WritesAnEmptyArrayWithoutCompileCommands) {
  EXPECT_EQ(compdb_text({}), "[]\n");
  // The first dependence is a source here, but touch a does not name it, so the node is passed
  // over at the command step.
  EXPECT_EQ(compdb_text({{"a", {"b.c"}, {"touch a"}, true, "/"}}), "[]\n");
}

// Every byte but NUL in names, commands and folders survives a JSON reader: Python decodes the
// file (bytes that are not UTF-8 kept as surrogates) and writes back exactly what went in.
TEST(CompdbWriter, EveryByteSurvivesAJsonReader) {
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "python3 is not available";
  std::string all;
  // NUL is left out because it would end the command string and cannot stand in a file name. The
  // counter is an int, since an unsigned char could never reach 256.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The bytes include a dot and both slashes, but the added .c comes after them, so the name still
  // counts as a C source.
  std::string source = "src/" + all + ".c";
  std::string quoted_source = "'";
  for (char c : source) {
    // A single-quoted shell string cannot contain a single quote, so the quote is closed, an
    // escaped one added and the string reopened: a'b becomes 'a'\''b'.
    if (c == '\'') {
      quoted_source += "'\\''";
    } else {
      quoted_source.push_back(c);
    }
  }
  quoted_source += "'";
  std::vector<plan_node_t> nodes = {
      {"out/" + all + ".o", {source}, {"cc -c " + quoted_source}, true, "/" + all}};
  std::string dir = ::testing::TempDir();
  std::string json_path = dir + "compdb_bytes.json";
  std::string want_path = dir + "compdb_bytes.want";
  {
    // This temporary stream closes at the end of the statement and want at the end of the block,
    // so both files are complete before Python opens them.
    std::ofstream(json_path, std::ios::binary) << compdb_text(nodes);
    std::ofstream want(want_path, std::ios::binary);
    // The order follows the Python join below: directory, file, output, then the third argument,
    // which is the source after cc and -c. No line feed ends the file, because join adds none.
    want << "/" << all << '\n' << source << '\n' << "out/" << all << ".o" << '\n' << source;
  }
  // The shell reads this program inside double quotes, so it uses single quotes and chr(10) for
  // the line feed. sys.exit receives the result of the comparison: equal bytes give False and
  // status 0, a difference gives status 1.
  std::string check =
      "python3 -c \"import json, sys\n"
      "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8', 'surrogateescape'))\n"
      "e = d[0]\n"
      "got = chr(10).join([e['directory'], e['file'], e['output'], e['arguments'][2]])\n"
      "sys.exit(got.encode('utf-8', 'surrogateescape') != open(sys.argv[2], 'rb').read())\" " +
      json_path + " " + want_path;
  EXPECT_EQ(std::system(check.c_str()), 0);
  std::remove(json_path.c_str());
  std::remove(want_path.c_str());
}

// clang-check reads the database and compiles the source with the arguments it found: the
// header is reachable only through the -I of the compile command, which sits behind a mkdir.
TEST(CompdbWriter, ClangToolsCompileThroughTheDatabase) {
  if (std::system("clang-check --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "clang-check is not available";
  }
  // The blanks in this folder name and in inc dir make the splitting matter: if -I'inc dir' were
  // cut at its blank, h.h would not be found.
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "compdb clang";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "src");
  std::filesystem::create_directories(dir / "inc dir");
  std::ofstream(dir / "inc dir" / "h.h") << "#define ANSWER 42\n";
  std::ofstream(dir / "src" / "a.c") << "#include <h.h>\nint answer(void) { return ANSWER; }\n";
  // The relative paths src/a.c and inc dir are resolved against the entry's directory, so it has
  // to be this folder and not the one the test runs in.
  std::vector<plan_node_t> nodes = {
      {"out/a.o",
       {"src/a.c", "inc dir/h.h"},
       {"mkdir -p out && cc -I'inc dir' -DX=\"1 2\" -c src/a.c -o out/a.o 2> out/a.log"},
       true,
       dir.string()}};
  // Clang tools look for a file of exactly this name in the folder given with -p.
  std::ofstream(dir / "compile_commands.json") << compdb_text(nodes);
  std::string command = "clang-check -p '" + dir.string() + "' '" + (dir / "src" / "a.c").string() +
                        "' > '" + (dir / "check.log").string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::stringstream log;
  log << std::ifstream(dir / "check.log").rdbuf();
  // EXPECT lets the clean-up below run after a failure too. The log was read into memory first, so
  // it can still be shown.
  EXPECT_EQ(status, 0) << log.str();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelkc
