// Tests of the include analyser over small trees of real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analyser/cpp_analyser.h"
#include "builtins/families.h"
#include "builtins/make_test_util.h"
#include "core/diag.h"
#include "engine/expr_nodes.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;
using testing_support::call_builtin;
using strings_t = std::vector<std::string>;

class CppDepsTest : public ::testing::Test {
 protected:
  CppDepsTest() {
    dir_ = fs::temp_directory_path() /
           ("zelkc_cpp_deps_" + std::to_string(std::random_device()()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  ~CppDepsTest() override {
    test::fresh_run();
    fs::remove_all(dir_);
  }

  // Absolute name of a file in the test's folder.
  std::string at(const std::string& relative) const { return (dir_ / relative).string(); }

  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(at(relative), std::ios::binary) << text;
  }

  std::string call(const char* name, std::vector<testing_support::arg_value_t> args = {}) {
    return call_builtin(cpp_functions(), name, std::move(args)).text;
  }
  void add_file(const std::string& name) { EXPECT_EQ(call("cpp_add_file", {name}), ""); }
  void add_path(const std::string& name) { EXPECT_EQ(call("cpp_add_include_path", {name}), ""); }
  std::string run_analyzer() {
    scoped_diag_capture_t capture;
    std::string result = call("cpp_run_analyzer");
    err_ = capture.text();
    return result;
  }
  strings_t query(const std::string& name) {
    return call_builtin(cpp_functions(), "cpp_query_dependences_for", {name}).list;
  }
  // Names relative to the test's folder, for readable expectations.
  strings_t query_relative(const std::string& name) {
    strings_t out;
    for (const std::string& s : query(name)) {
      out.push_back(s.rfind(dir_.string() + "/", 0) == 0 ? s.substr(dir_.string().size() + 1) : s);
    }
    return out;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(CppDepsTest, QuotedIncludeLooksNextToTheFileFirst) {
  write("src/main.cpp", "#include \"b.h\"\n#include <c.h>\n#include <d.h>\n#include \"e.h\"\n");
  write("src/b.h", "");
  write("src/d.h", "");  // an angle include is never looked up next to the file
  write("inc/b.h", "");
  write("inc/c.h", "");
  write("inc/e.h", "");  // a quoted include falls back on the include paths
  add_path(at("inc"));
  add_file(at("src/main.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(query_relative(at("src/main.cpp")), (strings_t{"src/b.h", "inc/c.h", "inc/e.h"}));
}

TEST_F(CppDepsTest, HeadersOfEverySizeAreScannedOnce) {
  // Small headers are scanned from the bytes their probe read, large ones from the file.
  const std::string padding(200000, ' ');
  write("a.cpp", "#include \"small.h\"\n#include \"large.h\"\n#include \"huge.h\"\n");
  write("small.h", "#include \"s2.h\"\n");
  write("large.h", padding + "\n#include \"l2.h\"\n");
  write("huge.h", std::string(1u << 21, '\n') + "#include \"h2.h\"\n");
  for (const char* leaf : {"s2.h", "l2.h", "h2.h"}) write(leaf, "#include \"a.cpp\"\n");
  add_file(at("a.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(query_relative(at("a.cpp")),
            (strings_t{"small.h", "large.h", "huge.h", "s2.h", "l2.h", "h2.h", "a.cpp"}));
  EXPECT_EQ(query_relative(at("l2.h")),
            (strings_t{"a.cpp", "small.h", "large.h", "huge.h", "s2.h", "l2.h", "h2.h"}));
}

TEST_F(CppDepsTest, IncludePathsAreTriedInOrder) {
  write("main.cpp", "#include <x.h>\n#include <y.h>\n#include <missing.h>\n");
  write("one/x.h", "");
  write("two/x.h", "");
  write("two/y.h", "");
  write("one/y.h/keep", "");  // a directory is no candidate
  EXPECT_EQ(call("cpp_add_include_path", {strings_t{at("one"), at("two") + "/"}}), "");
  add_file(at("main.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(query_relative(at("main.cpp")), (strings_t{"one/x.h", "two/y.h"}));
}

TEST_F(CppDepsTest, ClosureListsDirectIncludesFirstThenBreadthFirstEachOnce) {
  write("a.cpp", "#include \"b.h\"\n#include \"b.h\"\n#include \"d.h\"\n");
  write("b.h", "#include \"c.h\"\n");
  write("c.h", "#include \"d.h\"\n#include \"e.h\"\n");
  write("d.h", "");
  write("e.h", "");
  add_file(at("a.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  strings_t expected{"b.h", "d.h", "c.h", "e.h"};
  EXPECT_EQ(query_relative(at("a.cpp")), expected);
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(query_relative(at("a.cpp")), expected);
  EXPECT_EQ(query_relative(at("c.h")), (strings_t{"d.h", "e.h"}));
}

TEST_F(CppDepsTest, HeaderCyclesListTheFileItself) {
  write("a.h", "#include \"b.h\"\n");
  write("b.h", "#include \"a.h\"\n");
  write("self.h", "#include \"self.h\"\n");
  add_file(at("a.h"));
  add_file(at("self.h"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(query_relative(at("a.h")), (strings_t{"b.h", "a.h"}));
  EXPECT_EQ(query_relative(at("self.h")), strings_t{"self.h"});
}

// Headers that include one another through "./", "../" or "//" find each other under their
// shorter names; spelt as written, every round found them under a longer name, a record each,
// until the system refused the name (and headers of two such rings, one including the other,
// made a record for every pair of names: three small headers made 170,000 records).
TEST_F(CppDepsTest, NamesFoundThroughDotPartsAreTheFilesShorterNames) {
  write("main.cpp", "#include <a.h>\n#include <sub/c.h>\n");
  write("inc/a.h", "#include \"./b.h\"\n");
  write("inc/b.h", "#include \"./a.h\"\n");
  write("inc/sub/c.h", "#include \"../sub/c.h\"\n");
  add_path(at("inc//"));
  add_file(at("main.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(query_relative(at("main.cpp")), (strings_t{"inc/a.h", "inc/sub/c.h", "inc/b.h"}));
}

// ".." after a symbolic link leads to the parent of the link's target, and after a missing
// folder nowhere: those names stay as written, and open or fail as the system has it.
TEST_F(CppDepsTest, DotDotAfterALinkOrAMissingFolderStays) {
  write("main.cpp", "#include \"lnk/../z.h\"\n#include \"nodir/../w.h\"\n");
  write("real/deep/keep.h", "");
  write("real/z.h", "");
  write("w.h", "");
  fs::create_directory_symlink("real/deep", at("lnk"));
  add_file(at("main.cpp"));
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(query_relative(at("main.cpp")), strings_t{"lnk/../z.h"});
}

TEST_F(CppDepsTest, NamesTakeTheSlashFormAndKeepTheirCase) {
  write("Src/Main.cpp", "#include <sub\\Part.h>\n");
  write("inc/sub/Part.h", "");
  add_path(at("inc"));
  add_file(at("Src\\Main.cpp"));
  add_file(at("Src/Main.cpp"));  // the same file
  EXPECT_EQ(run_analyzer(), "");
  strings_t expected{at("inc/sub/Part.h")};
  EXPECT_EQ(query(at("Src/Main.cpp")), expected);
  EXPECT_EQ(query(at("Src\\Main.cpp")), expected);
  EXPECT_TRUE(query(at("src/main.cpp")).empty());
}

TEST_F(CppDepsTest, UnopenableFileStopsTheWalk) {
  write("later.cpp", "#include \"b.h\"\n");
  write("b.h", "");
  fs::create_directories(at("folder.cpp"));
  add_file(at("missing.cpp"));
  add_file(at("later.cpp"));
  EXPECT_EQ(run_analyzer(), "low-level error");
  EXPECT_EQ(err_, "cannot open file: " + at("missing.cpp") + ": No such file or directory\n");
  EXPECT_TRUE(query(at("later.cpp")).empty());

  test::fresh_run();
  add_file(at("folder.cpp"));
  EXPECT_EQ(run_analyzer(), "low-level error");
  EXPECT_EQ(err_, "cannot open file: " + at("folder.cpp") + ": Is a directory\n");
}

TEST_F(CppDepsTest, QueriesNeverCreateRecords) {
  write("a.cpp", "#include \"b.h\"\n");
  write("b.h", "");
  add_file(at("a.cpp"));
  EXPECT_TRUE(query(at("a.cpp")).empty());  // not analysed yet
  EXPECT_TRUE(query(at("unknown.cpp")).empty());
  EXPECT_EQ(run_analyzer(), "");
  EXPECT_EQ(err_, "");  // unknown.cpp was not added to the walk
  EXPECT_EQ(query_relative(at("a.cpp")), strings_t{"b.h"});
}

TEST_F(CppDepsTest, RelativeNamesResolveFromTheWorkingDirectory) {
  write("main.cpp", "#include \"local.h\"\n#include <lib.h>\n");
  write("local.h", "");
  write("lib.h", "");
  fs::path previous = fs::current_path();
  fs::current_path(dir_);
  add_file("main.cpp");
  add_path("");  // the working directory itself
  EXPECT_EQ(run_analyzer(), "");
  strings_t found = query("main.cpp");
  fs::current_path(previous);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(found, (strings_t{"local.h", "lib.h"}));
}

// The read-ahead threads only move the reading earlier: a walk with them lists, remembers and
// reports exactly what a walk without them does, including where a failure stops it.
TEST_F(CppDepsTest, ReadingAheadChangesNothing) {
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  strings_t sources;
  for (int folder = 0; folder < 4; ++folder) {
    for (int i = 0; i < 30; ++i)
      sources.push_back("src/d" + std::to_string(folder) + "/s" + std::to_string(i) + ".c");
  }
  // Headers name each other in every form: next to the file, along the paths, missing,
  // cyclic, a folder where a header is expected, one too large to be read whole.
  auto include_lines = [&](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
      int h = pick(24);
      switch (pick(5)) {
        case 0:
          text += "#include \"l" + std::to_string(h % 6) + ".h\"\n";
          break;
        case 1:
          text += "#include <h" + std::to_string(h) + ".h>\n";
          break;
        case 2:
          text += "#include \"h" + std::to_string(h) + ".h\"\n";
          break;
        case 3:
          text += "#include <missing" + std::to_string(h % 3) + ".h>\n";
          break;
        default:
          text += "// #include <h" + std::to_string(h) + ".h>\n#include <dir.h>\n";
      }
    }
    return text;
  };
  for (const std::string& source : sources) write(source, include_lines(6));
  for (int folder = 0; folder < 4; ++folder) {
    for (int h = 0; h < 6; ++h)
      write("src/d" + std::to_string(folder) + "/l" + std::to_string(h) + ".h", include_lines(2));
  }
  for (int h = 0; h < 24; ++h)
    write((h < 12 ? "inc1/h" : "inc2/h") + std::to_string(h) + ".h", include_lines(3));
  write("inc2/h5.h", std::string(1u << 21, '\n') + include_lines(3));  // behind inc1/h5.h
  write("inc1/h7.h", std::string(1u << 21, '\n') + include_lines(3));
  fs::create_directories(at("inc1/dir.h"));
  write("inc2/dir.h", "");

  // The whole outcome of one walk: its result and messages, then every query and every
  // time the make engine may take over.
  auto walk = [&](int workers, bool with_missing_source) {
    test::fresh_run();
    test::current_run().analyser.set_read_ahead_workers(workers);
    add_path(at("inc1"));
    add_path(at("inc2"));
    for (size_t i = 0; i < sources.size(); ++i) {
      if (with_missing_source && i == 70) add_file(at("src/gone.c"));
      add_file(at(sources[i]));
    }
    std::string outcome = run_analyzer() + "|" + err_ + "\n";
    strings_t names = sources;
    for (int h = 0; h < 24; ++h) names.push_back("inc1/h" + std::to_string(h) + ".h");
    for (int h = 0; h < 24; ++h) names.push_back("inc2/h" + std::to_string(h) + ".h");
    for (int h = 0; h < 6; ++h) names.push_back("src/d0/l" + std::to_string(h) + ".h");
    for (const std::string& name : names) {
      outcome += name + ":";
      for (const std::string& dep : query_relative(at(name))) outcome += " " + dep;
      file_time_t time;
      outcome += test::current_run().file_times.lookup(at(name), time) ? " opened\n" : "\n";
    }
    return outcome;
  };
  for (bool with_missing_source : {false, true}) {
    std::string alone = walk(0, with_missing_source);
    EXPECT_NE(alone.find(" opened\n"), std::string::npos);
    for (int workers : {1, 3, 3, 8}) {
      EXPECT_EQ(walk(workers, with_missing_source), alone) << workers << " workers";
    }
  }
  test::current_run().analyser.set_read_ahead_workers(-1);
}

// A call in a loop hands the handler the strings of its last list to refill.
TEST_F(CppDepsTest, QueriesRefillingAPooledListGiveTheUnpooledLists) {
  const std::string long_name = std::string(80, 'h') + ".h";
  write("a.c", "#include \"x.h\"\n#include \"y.h\"\n#include \"z.h\"\n");
  write("b.c", "#include \"" + long_name + "\"\n");
  for (const char* h : {"x.h", "y.h", "z.h"}) write(h, "");
  write(long_name, "");
  add_file(at("a.c"));
  add_file(at("b.c"));
  ASSERT_EQ(run_analyzer(), "");

  const builtin_func_t* query_func = nullptr;
  for (const builtin_func_t& f : cpp_functions())
    if (std::string(f.name) == "cpp_query_dependences_for") query_func = &f;
  ASSERT_NE(query_func, nullptr);
  string_list_t list;
  string_pool_t pool;
  for (const char* file : {"a.c", "b.c", "a.c", "missing.c", "b.c"}) {
    builtin_args_t args;
    string_node_t name{string_t(at(file).c_str())};
    args.append(&name);
    list.move_items_to(pool);
    builtin_result_t result = builtin_result_t::for_list(list, &pool);
    (void)query_func->handler(test::current_run(), args, result);
    pool.clear();
    strings_t got;
    for (const string_t& item : list) {
      got.emplace_back(item.view());
      EXPECT_EQ(item.capacity(), string_t::capacity_for(item.length() + 1)) << file;
    }
    EXPECT_EQ(got, query(at(file))) << file;
  }
}

}  // namespace
}  // namespace zelkc
