// Tests of the make engine against the fake platform: what runs, when, and what is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "builtins/families.h"
#include "builtins/make_test_util.h"
#include "core/diag.h"
#include "make/make_graph.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

using testing_support::call_builtin;
using strings_t = std::vector<std::string>;

// Fixture that drives the make built-ins by name, as a script would, while a fake platform stands
// in for files, clock and commands. Tests set up files, call define, then build or print, and
// compare the returned text, the commands the fake recorded, and out_ and err_, which hold the
// output of the latest run only.
class MakeTest : public ::testing::Test {
 protected:
  MakeTest() : override_(fake_) {}

  // An empty result text is how make_define_node reports success, so a definition that goes wrong
  // fails the test here and not later in a build. Defining a node again replaces both of its
  // lists.
  void define(const std::string& node, strings_t deps, strings_t cmds) {
    EXPECT_EQ(call_builtin(make_functions(), "make_define_node", {node, deps, cmds}).text, "");
  }
  // Builds the node; returns the result text, with stdout and stderr in out_ and err_.
  std::string build(const std::string& node) { return run("make_build_node", node); }
  std::string print(const std::string& node) { return run("make_print_tree_from", node); }

  // Captures both streams around one call. The diagnostics must be read while the capture object
  // still lives, and each CaptureStdout needs its GetCapturedStdout before the next one starts, so
  // a test must not call this inside a stdout capture of its own.
  std::string run(const char* builtin, const std::string& node) {
    scoped_diag_capture_t capture;
    ::testing::internal::CaptureStdout();
    std::string result = call_builtin(make_functions(), builtin, {node}).text;
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = capture.text();
    return result;
  }

  // A command that creates the file it builds, at the current fake time.
  void creates(const std::string& command, const std::string& file) {
    // The effect runs later, when the command does, and by then the parameter is gone; the lambda
    // therefore holds its own copy of the file name.
    fake_.set_effect(command, [file](fake_platform_t& f) { f.add_file(file); });
  }

  // Must stay declared before override_: members are constructed in this order and destroyed in
  // reverse, so the fake exists before it is installed and outlives the override that refers to
  // it.
  fake_platform_t fake_;
  scoped_platform_override_t override_;
  std::string out_, err_;
};

// With no dependences nothing can be newer than the file, so its mere existence makes the node up
// to date.
TEST_F(MakeTest, ExistingFileWithoutDependencesRunsNothing) {
  fake_.add_file("a.o");
  define("a.o", {}, {"cc -c a.c"});
  EXPECT_EQ(build("a.o"), "");
  EXPECT_TRUE(fake_.commands_run().empty());
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "");
}

// Neither command creates a file named app, yet the build succeeds: the outcome follows from the
// commands' return codes, not from whether the target appears.
TEST_F(MakeTest, MissingFileRunsEveryCommandWithEcho) {
  define("app", {}, {"step one", "step two"});
  EXPECT_EQ(build("app"), "");
  EXPECT_EQ(fake_.commands_run(), (strings_t{"step one", "step two"}));
  EXPECT_EQ(out_, "step one\nstep two\n");
  EXPECT_EQ(err_, "");
}

TEST_F(MakeTest, RebuildsOnlyWhenADependenceIsStrictlyNewer) {
  // Times are a pair of seconds and a finer part. The last case guards the order of comparison:
  // {200, 0} is newer than {100, 999999999}, although its second part is far smaller.
  struct case_t {
    const char* label;
    file_time_t target, source;
    bool rebuilds;
  };
  const case_t cases[] = {
      {"older target", {100, 0}, {200, 0}, true},
      {"equal times", {100, 5}, {100, 5}, false},
      {"newer within the same second", {100, 5}, {100, 6}, true},
      {"newer target", {200, 0}, {100, 999999999}, false},
  };
  // All rounds share one fake and one node table. The recorded commands have to be cleared, while
  // the files and the definition are simply overwritten by the next case.
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.label);
    fake_.clear_commands();
    fake_.add_file("a.o", "", c.target);
    fake_.add_file("a.c", "", c.source);
    define("a.o", {"a.c"}, {"cc -c a.c"});
    EXPECT_EQ(build("a.o"), "");
    EXPECT_EQ(fake_.commands_run(), c.rebuilds ? strings_t{"cc -c a.c"} : strings_t{});
  }
}

TEST_F(MakeTest, RebuiltDependenceRebuildsItsDependents) {
  // app is newer than lib, but lib has no file and only a dependence: it always comes out
  // rebuilt, and that rebuilds app.
  fake_.add_file("src", "", {100, 0});
  fake_.add_file("app", "", {300, 0});
  define("app", {"lib"}, {"link"});
  define("lib", {"src"}, {});
  EXPECT_EQ(build("app"), "");
  // Two nodes come out rebuilt, but lib has no commands, so link is all that runs. The file times
  // alone would not have caused it: src is at 100 and app at 300.
  EXPECT_EQ(fake_.commands_run(), strings_t{"link"});
}

// b.c exists and a.c does not, so only a.c is to blame. The node at fault gives the reason on the
// first line, and the built-in then names the node that was asked for on the second.
TEST_F(MakeTest, UndefinedMissingDependenceFailsTheBuild) {
  define("a.o", {"a.c", "b.c"}, {"cc"});
  fake_.add_file("b.c");
  EXPECT_EQ(build("a.o"), "build failed");
  EXPECT_EQ(err_,
            "a.c: not exits, has no dependents, has no build commands\n"
            "make_build_node: a.o: build failed\n");
  EXPECT_TRUE(fake_.commands_run().empty());
}

TEST_F(MakeTest, CyclesAreReportedOnEveryBuildAndLeaveNoMark) {
  define("a", {"b"}, {"make a"});
  define("b", {"a"}, {"make b"});
  // The cycle is reported under the name of the node met again on the current path: starting at a
  // the walk goes a, b, a and names a, while starting at b it names b. The repeated round shows
  // that the first failure did not change what the next build finds.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(build("a"), "build failed");
    EXPECT_EQ(err_, "a: cyclic dependences\nmake_build_node: a: build failed\n");
  }
  EXPECT_EQ(build("b"), "build failed");
  EXPECT_EQ(err_, "b: cyclic dependences\nmake_build_node: b: build failed\n");
  // The failed walk has to clear the mark on each node it leaves. A mark left behind would make a
  // later walk take the node for one already on its own path and report a cycle that is not there.
  EXPECT_EQ(test::current_run().make.find("a")->in_progress, 0);
  EXPECT_EQ(test::current_run().make.find("b")->in_progress, 0);
  EXPECT_TRUE(fake_.commands_run().empty());

  // The shortest cycle: the node is its own dependence and is met again at the first step.
  define("self", {"self"}, {"x"});
  EXPECT_EQ(build("self"), "build failed");
  EXPECT_EQ(err_, "self: cyclic dependences\nmake_build_node: self: build failed\n");
}

// lib.a, at 100, is older than src, at 200, so its commands start. The second returns 3, which
// skips "three", removes lib.a although it existed before the build, and keeps both other and app
// from running anything. Were the file left in place, a half-written target could pass for up to
// date next time.
TEST_F(MakeTest, FailingCommandRemovesTargetAndStopsEverything) {
  fake_.add_file("lib.a", "old", {100, 0});
  fake_.add_file("src", "", {200, 0});
  define("app", {"lib.a", "other"}, {"link"});
  define("lib.a", {"src"}, {"one", "two", "three"});
  define("other", {}, {"never"});
  fake_.set_exit_code("two", 3);
  EXPECT_EQ(build("app"), "build failed");
  EXPECT_EQ(fake_.commands_run(), (strings_t{"one", "two"}));
  EXPECT_FALSE(fake_.exists("lib.a"));
  EXPECT_EQ(out_, "one\ntwo\n");
  EXPECT_EQ(err_, "WARNING: \"two\": return code 3\nmake_build_node: app: build failed\n");
}

// Only a stop signal zelkc receives itself ends the run (with 128 + its number, the target
// removed); a command's own status of 130 is an ordinary failure.
TEST_F(MakeTest, OnlyAStopSignalToZelkcEndsTheRun) {
  // 130 is 128 + 2, the status a shell gives for a command ended by SIGINT, so the number alone
  // cannot tell the two situations apart. Here it comes from the command and takes the usual path
  // for failures, with a warning and a failed build.
  define("a.o", {}, {"cc -c a.c", "after"});
  fake_.set_exit_code("cc -c a.c", 130);
  EXPECT_EQ(build("a.o"), "build failed");
  EXPECT_EQ(err_, "WARNING: \"cc -c a.c\": return code 130\nmake_build_node: a.o: build failed\n");
  // SIGINT, SIGTERM and SIGHUP, giving exit codes 130, 143 and 129.
  for (int signal : {2, 15, 1}) {
    SCOPED_TRACE(signal);
    fake_.set_interrupt("cc -c a.c", signal);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // built-in is called directly because build() would capture the diagnostics, and the pattern
    // is matched against what the child writes to stderr.
    EXPECT_EXIT((void)call_builtin(make_functions(), "make_build_node", {std::string("a.o")}),
                ::testing::ExitedWithCode(128 + signal), "WARNING: \"cc -c a.c\": return code ");
  }
}

// No command here creates a file, so d is still missing when the walk reaches it through c, and
// "make d" runs a second time. The scheduled build differs: it runs the shared node once.
TEST_F(MakeTest, DiamondVisitsTheSharedNodeOnEveryPath) {
  define("a", {"b", "c"}, {"make a"});
  define("b", {"d"}, {"make b"});
  define("c", {"d"}, {"make c"});
  define("d", {}, {"make d"});
  EXPECT_EQ(build("a"), "");
  EXPECT_EQ(fake_.commands_run(), (strings_t{"make d", "make b", "make d", "make c", "make a"}));

  // Printing puts a node before its dependences, the reverse of the build order, and repeats the
  // rule of d for each path that leads to it.
  EXPECT_EQ(print("a"), "");
  EXPECT_EQ(out_,
            "a:\\\n\tb\\\n\tc\n\tmake a\n\n"
            "b:\\\n\td\n\tmake b\n\n"
            "d:\n\tmake d\n\n"
            "c:\\\n\td\n\tmake c\n\n"
            "d:\n\tmake d\n\n");
  EXPECT_EQ(err_, "");
}

// The tick puts the clock past the time of a.c, so the a.o that cc creates is the newer file. The
// second build then finds nothing to do, and cc is recorded once for the two builds.
TEST_F(MakeTest, CommandThatCreatesItsFileIsUpToDateNextTime) {
  fake_.add_file("a.c");
  fake_.tick();
  define("a.o", {"a.c"}, {"cc"});
  creates("cc", "a.o");
  EXPECT_EQ(build("a.o"), "");
  EXPECT_EQ(build("a.o"), "");
  EXPECT_EQ(fake_.commands_run(), strings_t{"cc"});
}

// Lists are replaced, not merged, and a name given twice is kept twice. Node x was created as a
// dependence by the first definition and stays in the table although nothing refers to it any
// more. The lookup is case-sensitive, so X is not found.
TEST_F(MakeTest, RedefinitionKeepsTheSecondLists) {
  define("a", {"x", "y"}, {"one"});
  define("a", {"z", "z"}, {"two", "three"});
  EXPECT_EQ(call_builtin(make_functions(), "make_query_node_dependences", {"a"}).list,
            (strings_t{"z", "z"}));
  EXPECT_EQ(call_builtin(make_functions(), "make_query_node_build_cmds", {"a"}).list,
            (strings_t{"two", "three"}));
  EXPECT_EQ(call_builtin(make_functions(), "make_is_node_exists", {"x"}).text, "true");
  EXPECT_EQ(call_builtin(make_functions(), "make_is_node_exists", {"X"}).text, "");
}

// The first argument may be a list of names; each of them gets the same dependences and commands.
TEST_F(MakeTest, DefiningSeveralNodesSharesTheLists) {
  EXPECT_EQ(call_builtin(make_functions(), "make_define_node",
                         {strings_t{"a.o", "b.o"}, strings_t{"common.h"}, strings_t{"cc"}})
                .text,
            "");
  for (const char* node : {"a.o", "b.o"}) {
    SCOPED_TRACE(node);
    EXPECT_EQ(call_builtin(make_functions(), "make_query_node_dependences", {node}).list,
              strings_t{"common.h"});
    EXPECT_EQ(call_builtin(make_functions(), "make_query_node_build_cmds", {node}).list,
              strings_t{"cc"});
  }
}

TEST_F(MakeTest, UnknownNodesAreReported) {
  EXPECT_EQ(build("nope"), "node not found");
  EXPECT_EQ(err_, "make_build_node: nope: node not found\n");
  EXPECT_EQ(print("nope"), "node not found");
  EXPECT_EQ(err_, "make_print_tree_from: nope: node not found\n");
  {
    // A query for an unknown node returns an empty list, just as a node without dependences or
    // commands does, so the message is what tells the two apart.
    scoped_diag_capture_t capture;
    EXPECT_TRUE(
        call_builtin(make_functions(), "make_query_node_dependences", {"nope"}).list.empty());
    EXPECT_TRUE(
        call_builtin(make_functions(), "make_query_node_build_cmds", {"nope"}).list.empty());
    EXPECT_STREQ(capture.text(),
                 "make_query_node_dependences: nope: node not found\n"
                 "make_query_node_build_cmds: nope: node not found\n");
  }
}

// A node with neither dependences nor commands has no rule, so nothing is printed for leaf. In the
// cycle, the rules of a and b are already on stdout when a is met again; they stay there and only
// the result and stderr show the failure.
TEST_F(MakeTest, PrintingStopsAtACycle) {
  define("leaf", {}, {});
  EXPECT_EQ(print("leaf"), "");
  EXPECT_EQ(out_, "");

  define("a", {"b"}, {"make a"});
  define("b", {"a"}, {});
  EXPECT_EQ(print("a"), "cyclic dependences");
  EXPECT_EQ(out_, "a:\\\n\tb\n\tmake a\n\nb:\\\n\ta\n\n");
  EXPECT_EQ(err_, "a: cyclic dependences\n");
  EXPECT_EQ(test::current_run().make.find("a")->in_progress, 0);
  EXPECT_EQ(test::current_run().make.find("b")->in_progress, 0);
}

TEST_F(MakeTest, DeepChainBuildsAndPrintsWithoutRecursion) {
  // Long enough that a walk taking a C stack frame or more per node would be likely to overflow.
  // Only the last node, n99999, has a file; the others have neither file nor commands, so they
  // come out rebuilt without running anything.
  constexpr int length = 100000;
  auto name = [](int i) { return "n" + std::to_string(i); };
  for (int i = 0; i < length - 1; ++i) define(name(i), {name(i + 1)}, {});
  fake_.add_file(name(length - 1));
  EXPECT_EQ(build(name(0)), "");
  EXPECT_EQ(err_, "");
  EXPECT_TRUE(fake_.commands_run().empty());

  EXPECT_EQ(print(name(0)), "");
  EXPECT_EQ(err_, "");
  std::string expected_head = "n0:\\\n\tn1\n\nn1:\\\n\tn2\n\n";
  // n99999 is a leaf and prints no rule, so the output ends with the rule of n99998.
  std::string expected_tail = "n99998:\\\n\tn99999\n\n";
  // Stops the test on short output, where the subtraction below would wrap around, as sizes are
  // unsigned.
  ASSERT_GT(out_.size(), expected_head.size() + expected_tail.size());
  EXPECT_EQ(out_.substr(0, expected_head.size()), expected_head);
  EXPECT_EQ(out_.substr(out_.size() - expected_tail.size()), expected_tail);
}

// Counts the file examinations of the engine.
class counting_platform_t final : public fake_platform_t {
 public:
  // Counts by the path exactly as the engine passes it, so two spellings of one file would be
  // counted separately.
  int stat(const std::string& path, file_info_t& out) override {
    ++stats[path];
    return fake_platform_t::stat(path, out);
  }
  std::map<std::string, int> stats;
};

TEST(MakeStatTest, SharedFilesAreExaminedOnceUntilACommandRuns) {
  counting_platform_t fake;
  scoped_platform_override_t override(fake);
  // Three objects over one header, all up to date: every file is examined once, although the
  // header is reached three times.
  fake.add_file("common.h", "", {100, 0});
  std::vector<std::string> objects;
  for (const char* object : {"a.o", "b.o", "c.o"}) {
    fake.add_file(object, "", {200, 0});
    EXPECT_EQ(call_builtin(make_functions(), "make_define_node",
                           {std::string(object), strings_t{"common.h"}, strings_t{"cc"}})
                  .text,
              "");
    objects.push_back(object);
  }
  fake.add_file("app", "", {300, 0});
  (void)call_builtin(make_functions(), "make_define_node", {"app", objects, strings_t{"link"}});
  EXPECT_EQ(call_builtin(make_functions(), "make_build_node", {"app"}).text, "");
  EXPECT_TRUE(fake.commands_run().empty());
  for (const char* file : {"app", "a.o", "c.o", "common.h"}) {
    EXPECT_EQ(fake.stats[file], 1) << file;
  }

  // A command may change any file: what was examined before it runs is examined again. gen
  // touches the header between the builds of a.o and c.o, so c.o is out of date and a.o not.
  fake.stats.clear();
  (void)call_builtin(make_functions(), "make_define_node",
                     {"app", strings_t{"a.o", "gen", "c.o"}, strings_t{"link"}});
  (void)call_builtin(make_functions(), "make_define_node",
                     {"gen", strings_t{}, strings_t{"generate"}});
  // 250 lies between the objects at 200 and app at 300, so the header becomes newer than c.o. a.o
  // was judged before generate ran, with the header still at 100, and is not looked at again in
  // this build.
  fake.set_effect("generate", [](fake_platform_t& f) { f.set_mtime("common.h", {250, 0}); });
  testing::internal::CaptureStdout();
  EXPECT_EQ(call_builtin(make_functions(), "make_build_node", {"app"}).text, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "generate\ncc\nlink\n");
  EXPECT_EQ(fake.commands_run(), (strings_t{"generate", "cc", "link"}));
  // Once for a.o and once more for c.o, after generate has made the first answer stale.
  EXPECT_EQ(fake.stats["common.h"], 2);

  // Every build examines the files afresh.
  fake.stats.clear();
  (void)call_builtin(make_functions(), "make_build_node", {"a.o"});
  EXPECT_EQ(fake.stats["common.h"], 1);
  // The node table belongs to the run, not to the fake platform, so the nodes defined here would
  // otherwise still be there for the next test.
  test::fresh_run();
}

// The include analyser opened the sources and headers just before the build; its answers
// stand in for the engine's stats only while nothing can have changed a file or the meaning
// of a relative name. Each change below must lead to a fresh stat and to the fresh answer.
TEST(MakeStatTest, AnalysedFilesAreExaminedAgainOnceAFileMayHaveChanged) {
  using change_t = std::function<void(counting_platform_t&)>;
  // One change made between the analysis and the build. header_stats is the number of stats
  // expected for a.c as well as for a.h: 0 while the analyser's answers still hold, 1 once they do
  // not.
  struct case_t {
    const char* change;
    change_t act;
    const char* result;
    const char* out;
    const char* err;
    int header_stats;
  };
  const file_time_t later{300, 0};
  const char* not_made =
      "a.h: not exits, has no dependents, has no build commands\n"
      "make_build_node: a.o: build failed\n";
  const case_t cases[] = {
      {"nothing", [](counting_platform_t&) {}, "", "", "", 0},
      {"a command",
       [](counting_platform_t& f) {
         // The effect edits the fake directly, as a compiler would behind zelkc's back.
         f.set_effect("gen", [](fake_platform_t& g) { g.set_mtime("a.h", {300, 0}); });
         (void)platform().run_shell("gen");
       },
       "", "cc\n", "", 1},
      {"touch",
       [later](counting_platform_t& f) {
         // Touch stamps the file with the current fake time, so the clock moves first. At 300 the
         // header is newer than a.o, at 200, and cc has to run.
         f.set_now(later);
         (void)platform().touch("a.h");
       },
       "", "cc\n", "", 1},
      {"set times",
       [later](counting_platform_t&) { (void)platform().set_times("a.h", later, later); }, "",
       "cc\n", "", 1},
      {"remove", [](counting_platform_t&) { (void)platform().remove_file("a.h"); }, "build failed",
       "", not_made, 1},
      // The same relative names lead elsewhere, where the header is newer.
      {"change of directory", [](counting_platform_t&) { (void)platform().change_cwd("/other"); },
       "", "cc\n", "", 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.change);
    counting_platform_t fake;
    scoped_platform_override_t override(fake);
    // Both directories hold the same names, with a.c at 100 and a.o at 200; only a.h differs, at
    // 100 in /work and 300 in /other. Relative names start out in /work, where everything is up to
    // date.
    for (const char* dir : {"/work/", "/other/"}) {
      fake.add_file(std::string(dir) + "a.c", "#include \"a.h\"\n", {100, 0});
      fake.add_file(std::string(dir) + "a.o", "", {200, 0});
    }
    fake.add_file("/work/a.h", "", {100, 0});
    fake.add_file("/other/a.h", "", later);
    // The analysis has to come before the change: it reads a.c and follows its include to a.h,
    // which gives the build answers it could reuse.
    ASSERT_EQ(call_builtin(cpp_functions(), "cpp_add_file", {"a.c"}).text, "");
    ASSERT_EQ(call_builtin(cpp_functions(), "cpp_run_analyzer", {}).text, "");
    (void)call_builtin(make_functions(), "make_define_node",
                       {"a.o", strings_t{"a.c", "a.h"}, strings_t{"cc"}});
    c.act(fake);
    scoped_diag_capture_t capture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(call_builtin(make_functions(), "make_build_node", {"a.o"}).text, c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(std::string(capture.text()), c.err);
    EXPECT_EQ(fake.stats["a.h"], c.header_stats);
    // a.c is examined afresh too, although most changes concern only a.h: the analyser's answers
    // lapse together, not file by file.
    EXPECT_EQ(fake.stats["a.c"], c.header_stats);
    // The analyser never opens the object file, so the build has to examine it itself in each
    // case.
    EXPECT_EQ(fake.stats["a.o"], 1);
    test::fresh_run();
  }
}

// A command run by the build itself ends the analyser's answers too: gen makes the header
// newer before a.o is examined, so a.o is rebuilt.
TEST(MakeStatTest, ACommandOfTheBuildEndsTheAnalysersAnswers) {
  counting_platform_t fake;
  scoped_platform_override_t override(fake);
  fake.add_file("a.c", "#include \"a.h\"\n", {100, 0});
  fake.add_file("a.h", "", {100, 0});
  fake.add_file("a.o", "", {200, 0});
  fake.add_file("app", "", {400, 0});
  // The header goes from 100 to 300, past a.o at 200. With the analyser's old answer a.o would
  // look up to date and cc would be missing from the output.
  fake.set_effect("generate", [](fake_platform_t& f) { f.set_mtime("a.h", {300, 0}); });
  ASSERT_EQ(call_builtin(cpp_functions(), "cpp_add_file", {"a.c"}).text, "");
  ASSERT_EQ(call_builtin(cpp_functions(), "cpp_run_analyzer", {}).text, "");
  (void)call_builtin(make_functions(), "make_define_node",
                     {"a.o", strings_t{"a.c", "a.h"}, strings_t{"cc"}});
  (void)call_builtin(make_functions(), "make_define_node",
                     {"gen", strings_t{}, strings_t{"generate"}});
  (void)call_builtin(make_functions(), "make_define_node",
                     {"app", strings_t{"gen", "a.o"}, strings_t{"link"}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(call_builtin(make_functions(), "make_build_node", {"app"}).text, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "generate\ncc\nlink\n");
  // A single stat, made after generate; before that command nothing had asked for the header.
  EXPECT_EQ(fake.stats["a.h"], 1);
  test::fresh_run();
}

// A large build examines its files ahead of the walk, on several threads; what it runs and
// reports must not depend on the size. Each scenario runs over 3 objects (examined by the walk
// itself) and over 2000 (examined ahead).
TEST(MakeStatTest, LargeBuildsRunWhatSmallOnesWould) {
  // Counts examinations, which may now come from several threads at once.
  class locked_counting_platform_t final : public fake_platform_t {
   public:
    int stat(const std::string& path, file_info_t& out) override {
      // The lock covers the count and the call to the base class, so the map and the fake's own
      // file lookup are both used by one thread at a time.
      std::lock_guard<std::mutex> lock(mutex);
      ++stats[path];
      return fake_platform_t::stat(path, out);
    }
    std::mutex mutex;
    std::map<std::string, int> stats;
  };
  for (int count : {3, 2000}) {
    SCOPED_TRACE(count);
    auto object = [](int i) { return "o" + std::to_string(i); };
    locked_counting_platform_t fake;
    scoped_platform_override_t override(fake);
    fake.add_file("common.h", "", {100, 0});
    strings_t app_deps;
    // Sources and header at 100, objects at 200 and app at 300: everything starts up to date, and
    // each scenario below changes only what it needs.
    for (int i = 0; i < count; ++i) {
      fake.add_file(object(i) + ".c", "", {100, 0});
      fake.add_file(object(i), "", {200, 0});
      (void)call_builtin(
          make_functions(), "make_define_node",
          {object(i), strings_t{object(i) + ".c", "common.h"}, strings_t{"cc " + object(i)}});
      app_deps.push_back(object(i));
    }
    fake.add_file("app", "", {300, 0});
    (void)call_builtin(make_functions(), "make_define_node", {"app", app_deps, strings_t{"link"}});
    auto build = [](std::string& out, std::string& err) {
      scoped_diag_capture_t capture;
      testing::internal::CaptureStdout();
      std::string result = call_builtin(make_functions(), "make_build_node", {"app"}).text;
      out = testing::internal::GetCapturedStdout();
      err = capture.text();
      return result;
    };
    std::string out, err;

    // Up to date: nothing runs, and every file is examined once.
    EXPECT_EQ(build(out, err), "");
    EXPECT_EQ(out + err, "");
    // One object and one source per index, plus app and common.h: 8 files for a count of 3 and
    // 4002 for 2000.
    EXPECT_EQ(fake.stats.size(), static_cast<size_t>(2 * count + 2));
    for (const auto& [file, times] : fake.stats) EXPECT_EQ(times, 1) << file;

    // A command run after the first object makes the header newer: every later object is
    // rebuilt, the first is not.
    strings_t deps = app_deps;
    // The order is now o0, gen, o1 and so on. o0 is judged with the header at 100; from o1 on it
    // is at 250, newer than the objects at 200, even if an earlier examination had seen the old
    // time.
    deps.insert(deps.begin() + 1, "gen");
    (void)call_builtin(make_functions(), "make_define_node", {"app", deps, strings_t{"link"}});
    (void)call_builtin(make_functions(), "make_define_node",
                       {"gen", strings_t{}, strings_t{"generate"}});
    fake.set_effect("generate", [](fake_platform_t& f) { f.set_mtime("common.h", {250, 0}); });
    EXPECT_EQ(build(out, err), "");
    std::string expected = "generate\n";
    for (int i = 1; i < count; ++i) expected += "cc " + object(i) + "\n";
    EXPECT_EQ(out, expected + "link\n");
    EXPECT_EQ(err, "");

    // One object's command makes the sources of two later ones newer, the next one and the
    // last: those two are rebuilt and no other, however far the file is past the command.
    fake.set_mtime("common.h", {100, 0});
    (void)call_builtin(make_functions(), "make_define_node", {"app", app_deps, strings_t{"link"}});
    // Only o0 is out of date at the start. For a count of 3 its command makes o1.c and o2.c newer,
    // so all three are rebuilt; for 2000 just o0, o1 and o1999 are.
    fake.set_mtime(object(0) + ".c", {300, 0});
    // The fake keeps this effect and its reference to object. That is sound because object is
    // declared before fake in the same round and so outlives it.
    fake.set_effect("cc " + object(0), [&object, count](fake_platform_t& f) {
      f.set_mtime(object(1) + ".c", {300, 0});
      f.set_mtime(object(count - 1) + ".c", {300, 0});
    });
    EXPECT_EQ(build(out, err), "");
    EXPECT_EQ(out,
              "cc " + object(0) + "\ncc " + object(1) + "\ncc " + object(count - 1) + "\nlink\n");
    EXPECT_EQ(err, "");
    // The cc commands left the objects at 200, so setting the three sources back to 100 makes
    // everything up to date again. Otherwise cc o0 would run before the walk reached the missing
    // file below.
    for (int i : {0, 1, count - 1}) fake.set_mtime(object(i) + ".c", {100, 0});

    // A file that cannot be made, reached last, fails the build before any command runs.
    (void)call_builtin(make_functions(), "make_define_node", {"app", app_deps, strings_t{"link"}});
    (void)call_builtin(make_functions(), "make_define_node",
                       {object(count - 1), strings_t{"missing.h"}, strings_t{"cc"}});
    fake.clear_commands();
    EXPECT_EQ(build(out, err), "build failed");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "missing.h: not exits, has no dependents, has no build commands\n"
              "make_build_node: app: build failed\n");
    EXPECT_TRUE(fake.commands_run().empty());
    test::fresh_run();
  }
}

TEST_F(MakeTest, ANewRunStartsWithNoNodes) {
  define("a", {"b"}, {});
  // The second node is b: naming it as a dependence creates its record, though it was never
  // defined itself.
  EXPECT_EQ(test::current_run().make.node_count(), 2u);
  test::fresh_run();
  EXPECT_EQ(test::current_run().make.node_count(), 0u);
  EXPECT_EQ(call_builtin(make_functions(), "make_is_node_exists", {"a"}).text, "");
}

// The scheduled build (-j): planned first, each node built once, at most n commands at once,
// ready nodes in the sequential walk's order.
class ScheduledBuildTest : public MakeTest {
 protected:
  // Any job count other than 0 selects the scheduled build; 0 is the sequential walk.
  void SetUp() override { test::current_run().build.jobs = 2; }
  // Looks up the current run on each call, so it stays right after fresh_run, which also means
  // that settings must be made again after one.
  build_settings_t& settings() { return test::current_run().build; }
};

TEST_F(ScheduledBuildTest, DiamondBuildsTheSharedNodeOnceAndInTheSequentialOrder) {
  define("a", {"b", "c"}, {"make a"});
  define("b", {"d"}, {"make b"});
  define("c", {"d"}, {"make c"});
  define("d", {}, {"make d"});
  // A single slot makes the order of commands fixed and testable. The counter in brackets is the
  // position among the commands planned, not among the nodes.
  settings().jobs = 1;
  EXPECT_EQ(build("a"), "");
  EXPECT_EQ(fake_.commands_run(), (strings_t{"make d", "make b", "make c", "make a"}));
  EXPECT_EQ(out_, "[1/4] make d\n[2/4] make b\n[3/4] make c\n[4/4] make a\n");
  EXPECT_EQ(fake_.max_running(), 1u);
}

TEST_F(ScheduledBuildTest, RunsUpToTheSlotsAtOnceAndEachNodesCommandsInOrder) {
  strings_t objects;
  for (int i = 0; i < 6; ++i) {
    std::string o = "o" + std::to_string(i);
    define(o, {}, {"cc " + o, "strip " + o});
    objects.push_back(o);
  }
  define("app", objects, {"link"});
  settings().jobs = 3;
  EXPECT_EQ(build("app"), "");
  // Reaching exactly 3 shows that free slots are filled as well as that the limit holds.
  EXPECT_EQ(fake_.max_running(), 3u);
  const strings_t& run = fake_.commands_run();
  // Six objects with two commands each, plus link. How the objects interleave is left open; only
  // cc before strip within one object, and link after everything, are required.
  ASSERT_EQ(run.size(), 13u);
  EXPECT_EQ(run.back(), "link");
  for (const std::string& o : objects) {
    auto cc = std::find(run.begin(), run.end(), "cc " + o);
    auto strip = std::find(run.begin(), run.end(), "strip " + o);
    EXPECT_LT(cc, strip) << o;
  }
}

TEST_F(ScheduledBuildTest, AFailureStopsNewCommandsAndKeepGoingBuildsTheRest) {
  for (bool keep_going : {false, true}) {
    SCOPED_TRACE(keep_going);
    // Drops the nodes and settings of the previous round, so the job count has to be set again
    // below.
    test::fresh_run();
    settings().jobs = 1;
    settings().keep_going = keep_going;
    fake_.clear_commands();
    define("app", {"bad.o", "good.o"}, {"link"});
    define("bad.o", {}, {"cc bad"});
    define("good.o", {}, {"cc good"});
    fake_.set_exit_code("cc bad", 1);
    EXPECT_EQ(build("app"), "build failed");
    // With one slot bad.o finishes before good.o could start, so the setting alone decides whether
    // "cc good" runs. link runs in neither case, since one of its dependences failed.
    EXPECT_EQ(fake_.commands_run(),
              keep_going ? (strings_t{"cc bad", "cc good"}) : (strings_t{"cc bad"}));
    EXPECT_EQ(err_, "WARNING: \"cc bad\": return code 1\nmake_build_node: app: build failed\n");
  }
}

// Planning meets b.c before the way back to app. Without keep_going it stops at that first
// problem, so the cycle goes unreported and even a.o, which is fine, is not built. With keep_going
// both problems are reported and "cc a" runs, while b.o and app, which depend on them, are left
// out.
TEST_F(ScheduledBuildTest, CyclesAndUnmakeableNodesFailBeforeAnyCommand) {
  define("app", {"a.o", "b.o"}, {"link"});
  define("a.o", {}, {"cc a"});
  define("b.o", {"b.c", "app"}, {"cc b"});
  EXPECT_EQ(build("app"), "build failed");
  EXPECT_TRUE(fake_.commands_run().empty());
  EXPECT_EQ(err_,
            "b.c: not exits, has no dependents, has no build commands\n"
            "make_build_node: app: build failed\n");
  settings().keep_going = true;
  EXPECT_EQ(build("app"), "build failed");
  EXPECT_EQ(err_,
            "b.c: not exits, has no dependents, has no build commands\n"
            "app: cyclic dependences\n"
            "make_build_node: app: build failed\n");
  EXPECT_EQ(fake_.commands_run(), (strings_t{"cc a"}));
}

TEST_F(ScheduledBuildTest, DryRunAndExplainRunNothing) {
  fake_.add_file("h.h", "", {100, 0});
  fake_.add_file("a.o", "", {50, 0});
  define("app", {"a.o", "gen"}, {"link"});
  define("a.o", {"h.h"}, {"cc a"});
  define("gen", {"h.h"}, {});
  // A dry run changes no file, so both rounds start from the same state, and the sequential and
  // the scheduled build must give the same reasons in the same order.
  for (unsigned jobs : {0u, 2u}) {
    SCOPED_TRACE(jobs);
    settings().jobs = jobs;
    settings().dry_run = true;
    settings().explain = true;
    EXPECT_EQ(build("app"), "");
    EXPECT_TRUE(fake_.commands_run().empty());
    // gen counts as rebuilt but has no commands, so it adds no line and the total is 2, not 3.
    EXPECT_EQ(out_, jobs == 0 ? "cc a\nlink\n" : "[1/2] cc a\n[2/2] link\n");
    // a.o, at 50, is older than h.h, at 100. app also has rebuilt dependences, but its missing
    // file is the reason given.
    EXPECT_EQ(err_,
              "zelkc: explain: a.o: older than h.h\n"
              "zelkc: explain: gen: no file, so always rebuilt\n"
              "zelkc: explain: app: missing\n");
  }
}

}  // namespace
}  // namespace zelkc
