// Tests of the analyser's walk with its read-ahead over an in-memory project: however many
// workers read ahead, and whatever the workers' reads answer because they shared the machine
// (no descriptor left, no memory), the walk finds exactly what it finds alone.
#include "analyser/cpp_analyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analyser/cpp_normal_form.h"
#include "core/diag.h"
#include "platform/fake_platform.h"
#include "platform/file_times.h"
#include "platform/test_paths.h"

namespace zelkc {
namespace {

// Answers every read off the given thread with the error, as a process out of descriptors
// would answer its helpers.
class starved_helpers_platform_t : public fake_platform_t {
 public:
  int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                file_info_t& info) override {
    if (std::this_thread::get_id() != walk_thread_ && error_ != 0) return error_;
    return fake_platform_t::read_file(path, limit, contents, whole, info);
  }
  int error_ = 0;
  std::thread::id walk_thread_ = std::this_thread::get_id();
};

// A project of sources and headers that include each other through two paths, with shared
// chains, cycles and names that resolve nowhere.
void make_project(fake_platform_t& fs, std::vector<std::string>& sources) {
  std::mt19937 random(11);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto lines = [&](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
      int h = pick(400);
      switch (pick(4)) {
        case 0:
          text += "#include <h" + std::to_string(h) + ".h>\n";
          break;
        case 1:
          text += "#include \"h" + std::to_string(h) + ".h\"\n";
          break;
        case 2:
          text += "#include <none" + std::to_string(h % 7) + ".h>\n";
          break;
        default:
          text += "#include \"local" + std::to_string(h % 5) + ".h\"\n";
      }
    }
    return text;
  };
  for (int h = 0; h < 400; ++h)
    fs.add_file((h % 2 ? "/a/h" : "/b/h") + std::to_string(h) + ".h", lines(3));
  for (int d = 0; d < 10; ++d) {
    for (int l = 0; l < 5; ++l)
      fs.add_file("/src/d" + std::to_string(d) + "/local" + std::to_string(l) + ".h", lines(2));
    for (int s = 0; s < 60; ++s) {
      std::string name = "/src/d" + std::to_string(d) + "/s" + std::to_string(s) + ".c";
      fs.add_file(name, lines(8));
      sources.push_back(name);
    }
  }
}

// Every source's closure and whether each record's time stands for the make engine. With a
// scan cache file, the walk uses it and writes it afterwards, as the end of a run does.
std::string walk(const std::vector<std::string>& sources, int workers,
                 const std::string& scan_cache = "") {
  file_times_t times;
  include_analyser_t analyser(times);
  analyser.set_read_ahead_workers(workers);
  if (!scan_cache.empty()) analyser.set_scan_cache(scan_cache.c_str());
  analyser.add_include_path(string_t("/a/"));
  analyser.add_include_path(string_t("/b/"));
  for (const std::string& s : sources) analyser.add_file(s.c_str());
  std::string outcome = analyser.run() ? "ok\n" : "failed\n";
  for (const std::string& s : sources) {
    outcome += s + ":";
    for (const cpp_file_t* f : analyser.closure(s.c_str())) {
      file_time_t seen;
      outcome +=
          " " + std::string(f->name.view()) + (times.lookup(f->name.view(), seen) ? "+" : "-");
    }
    outcome += "\n";
  }
  analyser.write_scan_cache();
  return outcome;
}

TEST(IncludeAnalyser, ReadAheadNeverChangesWhatTheWalkFinds) {
  starved_helpers_platform_t fs;
  scoped_platform_override_t use(fs);
  std::vector<std::string> sources;
  make_project(fs, sources);
  const std::string alone = walk(sources, 0);
  ASSERT_EQ(alone.substr(0, 3), "ok\n");
  for (int error : {0, EMFILE, ENFILE, ENOMEM}) {
    fs.error_ = error;
    for (int round = 0; round < 5; ++round) {
      for (int workers : {1, 3, 7}) {
        EXPECT_TRUE(walk(sources, workers) == alone)
            << "error " << error << ", " << workers << " workers";
      }
    }
  }
}

// Counts the files opened for reading.
class counting_platform_t : public fake_platform_t {
 public:
  int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                file_info_t& info) override {
    ++reads_;
    return fake_platform_t::read_file(path, limit, contents, whole, info);
  }
  std::atomic<int> reads_ = 0;
};

// Runs after runs over a project whose files change between them (new contents, a file gone,
// a file back): with the scan cache the walk finds exactly what it finds without, and a run
// after nothing changed opens no file at all.
TEST(IncludeAnalyser, ScanCacheNeverChangesWhatTheWalkFinds) {
  counting_platform_t fs;
  scoped_platform_override_t use(fs);
  std::vector<std::string> sources;
  make_project(fs, sources);
  const std::string templ = (std::filesystem::temp_directory_path() /
                             ("zelkc-walk-" + std::to_string(std::random_device()())))
                                .string();
  ASSERT_TRUE(std::filesystem::create_directory(templ));
  const std::string cache = templ + "/scan.cache";
  std::mt19937 random(5);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Files only two seconds old are not cached: the clock moves on past that first.
    fs.set_now({fs.now().seconds + 10, 0});
    fs.reads_ = 0;
    const std::string without = walk(sources, 0);
    int reads_without = fs.reads_;
    for (int workers : {0, 3}) {
      fs.reads_ = 0;
      EXPECT_TRUE(walk(sources, workers, cache) == without) << workers << " workers";
      // The first run fills the cache; every later one reads only what changed.
      if (round > 0) {
        EXPECT_LT(fs.reads_, reads_without / 4);
      }
      fs.reads_ = 0;
      EXPECT_TRUE(walk(sources, workers, cache) == without) << workers << " workers, again";
      EXPECT_EQ(fs.reads_, 0);
    }
    // Some files change: new include lines in a header, a source, a local header.
    for (int k = 0; k < 5; ++k) {
      int h = static_cast<int>(random() % 400);
      fs.add_file((h % 2 ? "/a/h" : "/b/h") + std::to_string(h) + ".h",
                  "#include \"h" + std::to_string((h + round + 1) % 400) + ".h\"\n");
    }
    fs.add_file(sources[static_cast<size_t>(round) * 7],
                "#include <h" + std::to_string(round) + ".h>\n");
    fs.add_file("/src/d1/local" + std::to_string(round % 5) + ".h",
                round % 2 ? "" : "#include \"local4.h\"\n");
    if (round == 1) (void)fs.remove_file("/b/h2.h");
    if (round == 3) fs.add_file("/b/h2.h", "#include <h3.h>\n");
  }
  std::filesystem::remove_all(templ);
}

// A file the walk cannot read is reported once, with the system's text, however the read-ahead
// met it first.
TEST(IncludeAnalyser, UnreadableFileStopsTheWalkWithAndWithoutHelpers) {
  fake_platform_t fs;
  scoped_platform_override_t use(fs);
  fs.add_file("/src/a.c", "#include \"a.h\"\n");
  for (int workers : {0, 4}) {
    file_times_t times;
    include_analyser_t analyser(times);
    analyser.set_read_ahead_workers(workers);
    analyser.add_file("/src/a.c");
    analyser.add_file("/src/gone.c");
    scoped_diag_capture_t capture;
    EXPECT_FALSE(analyser.run());
    EXPECT_EQ(std::string(capture.text()),
              "cannot open file: " + test::native("/src/gone.c") + ": No such file or directory\n");
  }
}

// Only "." parts, empty ones and "dir/.." go; a part that merely begins or ends with dots
// stays, as does the file's own part, whatever it is. (The folders of these names exist in
// the fake, so a ".." after one of them goes.)
TEST(IncludeAnalyser, CandidateNamesLoseOnlyThePartsThatChangeNothing) {
  fake_platform_t fs;
  scoped_platform_override_t use(fs);
  fs.add_file("/a/b/c.h", "");
  struct case_t {
    const char* name;
    const char* normal;
  };
  const case_t cases[] = {
      {"a/b/c.h", "a/b/c.h"},          {"/a/b/c.h", "/a/b/c.h"},
      {"a//b/c.h", "a/b/c.h"},         {"/a//b//c.h", "/a/b/c.h"},
      {"./a/b.h", "a/b.h"},            {"a/./b.h", "a/b.h"},
      {"a/b/./c.h", "a/b/c.h"},        {"a/.b/c.h", "a/.b/c.h"},
      {"a/b./c.h", "a/b./c.h"},        {"a/..b/c.h", "a/..b/c.h"},
      {"a/b../c.h", "a/b../c.h"},      {"a/b/..h", "a/b/..h"},
      {"a/b/.", "a/b/."},              {"../a/b.h", "../a/b.h"},
      {"/a/b/../b/c.h", "/a/b/c.h"},   {"/a/../a/./b//c.h", "/a/b/c.h"},
      {"c.h", "c.h"},                  {"./", "./"},
  };
  // Written with '/', taken in the platform's separator.
  auto native = [](std::string text) {
    for (char& ch : text) ch = ch == '/' ? path_separator : ch;
    return text;
  };
  for (const case_t& c : cases) {
    string_t name(native(c.name).c_str());
    cpp_drop_redundant_parts(name);
    EXPECT_EQ(std::string(name.view()), native(c.normal)) << c.name;
  }
}

// The names the analyser opens and reports: POSIX keeps their case and writes '/', Windows
// lower-cases them and writes '\\'. Names that differ only where the normal form does not
// are one file; a query may spell its name either way.
std::vector<std::string> closure_names(include_analyser_t& analyser, const char* query) {
  std::vector<std::string> out;
  for (const cpp_file_t* f : analyser.closure(query)) out.emplace_back(f->name.view());
  return out;
}

TEST(IncludeAnalyser, NamesAreOpenedAndReportedInTheirNormalForm) {
  fake_platform_t fs;
  scoped_platform_override_t use(fs);
  fs.add_file("/src/main.c",
              "#include \"Sub\\Part.H\"\n#include <Lib/X.h>\n#include \"sub/part.h\"\n");
  fs.add_file("/src/Sub/Part.H", "");
  fs.add_file("/src/sub/part.h", "");
  fs.add_file("/inc/Lib/X.h", "");
  fs.add_file("/inc/lib/x.h", "");
  file_times_t times;
  include_analyser_t analyser(times);
  analyser.add_include_path(string_t("/inc/"));
  analyser.add_file("/src/main.c");
  analyser.add_file("\\src\\main.c");  // the same file
  ASSERT_TRUE(analyser.run());
  auto names = [&analyser](const char* query) { return closure_names(analyser, query); };
  const std::vector<std::string> expected =
      file_names_fold_case
          ? std::vector<std::string>{"\\src\\sub\\part.h", "\\inc\\lib\\x.h"}
          : std::vector<std::string>{"/src/Sub/Part.H", "/inc/Lib/X.h", "/src/sub/part.h"};
  EXPECT_EQ(names("/src/main.c"), expected);
  EXPECT_EQ(names("\\src/main.c"), expected);
  EXPECT_EQ(names("/SRC/Main.C"), file_names_fold_case ? expected : std::vector<std::string>{});
}

// The same line in files of different folders, or in both kinds, names different files; the
// walk keeps answers per line, and a kept answer must never stand for another folder's.
TEST(IncludeAnalyser, SameLineInAnotherFolderFindsThatFoldersFile) {
  fake_platform_t fs;
  scoped_platform_override_t use(fs);
  const std::string nul_line = std::string("#include \"x.h") + '\0' + "y\"\n";
  fs.add_file("/p/a/one.c", "#include \"x.h\"\n#include <x.h>\n" + nul_line);
  fs.add_file("/p/a/two.c", "#include \"x.h\"\n#include <x.h>\n");
  fs.add_file("/p/b/one.c", "#include \"x.h\"\n#include <x.h>\n#include \"gone.h\"\n");
  fs.add_file("/p/a/x.h", "");
  fs.add_file("/inc/x.h", "");
  file_times_t times;
  include_analyser_t analyser(times);
  analyser.add_include_path(string_t("/inc/"));
  for (const char* source : {"/p/a/one.c", "/p/b/one.c", "/p/a/two.c"}) analyser.add_file(source);
  ASSERT_TRUE(analyser.run());
  if (file_names_fold_case) GTEST_SKIP() << "the names differ only in their separators";
  using names_t = std::vector<std::string>;
  // A line whose name holds a NUL is a line of its own, whatever the file it leads to.
  EXPECT_EQ(closure_names(analyser, "/p/a/one.c"),
            (names_t{"/p/a/x.h", "/inc/x.h", std::string("/p/a/x.h") + '\0' + "y"}));
  EXPECT_EQ(closure_names(analyser, "/p/a/two.c"), (names_t{"/p/a/x.h", "/inc/x.h"}));
  EXPECT_EQ(closure_names(analyser, "/p/b/one.c"), names_t{"/inc/x.h"});
}

}  // namespace
}  // namespace zelkc
