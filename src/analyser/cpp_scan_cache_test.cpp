// Tests of the scan cache's file: what it keeps, what makes an entry stale, and that a file
// that does not check out is ignored and written afresh.
#include "analyser/cpp_scan_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/cpp_read_ahead.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

constexpr file_time_t run_start{2000000000, 0};

// What reading a file with two include lines answered.
cpp_read_t read_of(uint64_t inode) {
  cpp_read_t read;
  read.info.is_regular = true;
  read.info.size = 42;
  read.info.device = 7;
  read.info.inode = inode;
  read.info.ctime = {run_start.seconds - 100, 5};
  read.info.mtime = {run_start.seconds - 200, 6};
  read.names = "a.hsys/b.h";
  read.includes = {{3, false}, {10, true}};
  return read;
}

std::string lines_of(const cpp_read_t& read) {
  std::string out;
  read.for_each_include([&out](bool angle, std::string_view name) {
    out += (angle ? "<" : "\"") + std::string(name) + ";";
  });
  return out;
}

class ScanCache : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        (fs::temp_directory_path() / ("zelkc-scan-cache-" + std::to_string(std::random_device()())))
            .string();
    ASSERT_TRUE(fs::create_directory(dir_));
    path_ = dir_ + "/cache";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A run that scanned these files and wrote the cache.
  void save(const std::vector<std::pair<std::string, cpp_read_t>>& files,
            file_time_t now = run_start) {
    cpp_scan_cache_t cache(path_);
    cache.load("/work", now);
    std::vector<cpp_scan_cache_t::scanned_t> scanned;
    for (const auto& [name, read] : files) scanned.push_back({name, &read});
    cache.update(scanned);
    ASSERT_EQ(cache.write(), 0);
  }
  // What a later run finds for name with the file as info shows it.
  bool finds(const std::string& name, const file_info_t& info, std::string* lines = nullptr,
             const std::string& cwd = "/work") {
    cpp_scan_cache_t cache(path_);
    cache.load(cwd, run_start);
    cpp_read_t read;
    if (!cache.find(name, info, read)) return false;
    EXPECT_TRUE(read.from_cache);
    EXPECT_EQ(read.error, 0);
    if (lines != nullptr) *lines = lines_of(read);
    return true;
  }
  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void put_bytes(const std::string& b) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << b;
  }
  uint64_t inode_of_file() const {
    file_info_t info;
    EXPECT_EQ(platform().stat(path_, info), 0);
    return info.inode;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(ScanCache, UnchangedFileGetsItsLinesBack) {
  save({{"src/a.c", read_of(11)}, {"include/b.h", read_of(12)}});
  std::string lines;
  ASSERT_TRUE(finds("src/a.c", read_of(11).info, &lines));
  EXPECT_EQ(lines, "\"a.h;<sys/b.h;");
  EXPECT_TRUE(finds("include/b.h", read_of(12).info));
  EXPECT_FALSE(finds("src/other.c", read_of(11).info));
}

TEST_F(ScanCache, AnyChangeOfTheFileMakesItsEntryStale) {
  save({{"src/a.c", read_of(11)}});
  struct change_t {
    const char* what;
    std::function<void(file_info_t&)> change;
  };
  const change_t changes[] = {
      {"size", [](file_info_t& i) { ++i.size; }},
      {"device", [](file_info_t& i) { ++i.device; }},
      {"inode", [](file_info_t& i) { ++i.inode; }},
      {"ctime seconds", [](file_info_t& i) { ++i.ctime.seconds; }},
      {"ctime nanoseconds", [](file_info_t& i) { ++i.ctime.nanoseconds; }},
      {"mtime seconds", [](file_info_t& i) { --i.mtime.seconds; }},
      {"mtime nanoseconds", [](file_info_t& i) { ++i.mtime.nanoseconds; }},
      {"no longer a regular file", [](file_info_t& i) { i.is_regular = false; }},
  };
  for (const change_t& c : changes) {
    file_info_t info = read_of(11).info;
    c.change(info);
    EXPECT_FALSE(finds("src/a.c", info)) << c.what;
  }
  // The access time is no part of it.
  file_info_t read_again = read_of(11).info;
  read_again.atime = {run_start.seconds, 1};
  EXPECT_TRUE(finds("src/a.c", read_again));
}

// A file written within the last two seconds may still change within one tick of the file
// system's clock: it is scanned, not cached.
TEST_F(ScanCache, YoungFailedAndIrregularFilesAreNotKept) {
  cpp_read_t young_mtime = read_of(11);
  young_mtime.info.mtime = {run_start.seconds - 1, 0};
  cpp_read_t young_ctime = read_of(12);
  young_ctime.info.ctime = {run_start.seconds - 2, 999999999};
  cpp_read_t failed = read_of(13);
  failed.error = 2;
  cpp_read_t fifo = read_of(14);
  fifo.info.is_regular = false;
  save({{"young_m.h", young_mtime},
        {"young_c.h", young_ctime},
        {"failed.h", failed},
        {"fifo", fifo},
        {"old.h", read_of(15)}});
  EXPECT_FALSE(finds("young_m.h", young_mtime.info));
  EXPECT_FALSE(finds("young_c.h", young_ctime.info));
  EXPECT_FALSE(finds("failed.h", failed.info));
  EXPECT_FALSE(finds("fifo", fifo.info));
  EXPECT_TRUE(finds("old.h", read_of(15).info));
}

// The same with a real file and what the system's stat says of it: a write, or another file
// put in its place with the same size and times, is a change.
TEST_F(ScanCache, RealFileIsFoundUntilItChangesOrIsReplaced) {
  const std::string name = dir_ + "/a.h";
  std::ofstream(name) << "#include <x.h>\n";
  auto stat_of = [](const std::string& path) {
    file_info_t info;
    EXPECT_EQ(platform().stat(path, info), 0);
    return info;
  };
  cpp_read_t read;
  read.info = stat_of(name);
  read.names = "x.h";
  read.includes = {{3, true}};
  // Seen from a run that starts a minute later, the file is old enough to be kept.
  file_time_t later = platform().now();
  later.seconds += 60;
  save({{name, read}}, later);
  EXPECT_TRUE(finds(name, stat_of(name)));

  const std::string other = dir_ + "/b.h";
  std::ofstream(other) << "#include <y.h>\n";
  // The layer sets the time to the nanosecond (the C++ library on Windows keeps seconds).
  ASSERT_EQ(platform().set_times(other, read.info.atime, read.info.mtime), 0);
  fs::rename(other, name);
  file_info_t replaced = stat_of(name);
  EXPECT_EQ(replaced.size, read.info.size);
  EXPECT_EQ(replaced.mtime, read.info.mtime);
  EXPECT_FALSE(finds(name, replaced));

  save({{name, read}}, later);
  std::ofstream(name, std::ios::app) << "\n";
  EXPECT_FALSE(finds(name, stat_of(name)));
}

TEST_F(ScanCache, AnotherWorkingDirectoryFindsNothing) {
  save({{"src/a.c", read_of(11)}});
  EXPECT_FALSE(finds("src/a.c", read_of(11).info, nullptr, "/elsewhere"));
  EXPECT_TRUE(finds("src/a.c", read_of(11).info, nullptr, "/work"));
}

// Whatever is wrong with the file, it is taken for no cache, and the next write replaces it
// with one that checks out.
TEST_F(ScanCache, FileThatDoesNotCheckOutIsIgnoredAndWrittenAfresh) {
  save({{"src/a.c", read_of(11)}});
  const std::string good = bytes();
  ASSERT_GT(good.size(), 40u);
  struct damage_t {
    const char* what;
    std::string bytes;
  };
  std::vector<damage_t> damages = {
      {"empty", ""},
      {"tag only", good.substr(0, 8)},
      {"cut in the header", good.substr(0, 20)},
      {"cut in the payload", good.substr(0, good.size() - 3)},
      {"a byte more", good + "x"},
      {"another program's file", std::string("#!/bin/sh\necho hello\n") + std::string(60, ' ')},
  };
  for (size_t at : {size_t{0}, size_t{9}, size_t{13}, size_t{22}, size_t{30}, good.size() - 1}) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    damages.push_back({"a byte changed", flipped});
  }
  for (const damage_t& d : damages) {
    SCOPED_TRACE(d.what);
    put_bytes(d.bytes);
    EXPECT_FALSE(finds("src/a.c", read_of(11).info));
    save({{"src/b.c", read_of(21)}});
    EXPECT_TRUE(finds("src/b.c", read_of(21).info));
    EXPECT_FALSE(finds("src/a.c", read_of(11).info));
    put_bytes(good);
  }
  // A directory where the file should be: no cache, and the write fails without harm.
  fs::remove(path_);
  fs::create_directory(path_);
  cpp_scan_cache_t cache(path_);
  cache.load("/work", run_start);
  cpp_read_t read = read_of(11);
  cache.update({{"src/a.c", &read}});
  EXPECT_NE(cache.write(), 0);
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ScanCache, UnchangedCacheIsNotWrittenAgain) {
  save({{"src/a.c", read_of(11)}, {"src/b.c", read_of(12)}});
  uint64_t before = inode_of_file();
  cpp_scan_cache_t cache(path_);
  cache.load("/work", run_start);
  cpp_read_t a, b;
  ASSERT_TRUE(cache.find("src/a.c", read_of(11).info, a));
  ASSERT_TRUE(cache.find("src/b.c", read_of(12).info, b));
  cache.update({{"src/a.c", &a}, {"src/b.c", &b}});
  EXPECT_EQ(cache.write(), 0);
  EXPECT_EQ(inode_of_file(), before);
  // One file fewer is a change. (The next walk finds the cache afresh.)
  cache.load("/work", run_start);
  ASSERT_TRUE(cache.find("src/a.c", read_of(11).info, a));
  cache.update({{"src/a.c", &a}});
  EXPECT_EQ(cache.write(), 0);
  EXPECT_NE(inode_of_file(), before);
  EXPECT_FALSE(finds("src/b.c", read_of(12).info));
  EXPECT_TRUE(finds("src/a.c", read_of(11).info));
}

// A script may run the analyser twice: the second walk finds what the first one left,
// whether the first changed the cache (not written yet) or not.
TEST_F(ScanCache, SecondWalkOfTheSameRunFindsTheCache) {
  cpp_scan_cache_t cache(path_);
  cache.load("/work", run_start);
  cpp_read_t fresh = read_of(11);
  cache.update({{"src/a.c", &fresh}});
  cpp_read_t found;
  cache.load("/work", run_start);
  ASSERT_TRUE(cache.find("src/a.c", read_of(11).info, found));
  EXPECT_EQ(lines_of(found), "\"a.h;<sys/b.h;");
  ASSERT_EQ(cache.write(), 0);
  // Nothing new: the walk after that still finds it.
  cache.update({{"src/a.c", &found}});
  cache.load("/work", run_start);
  cpp_read_t again;
  ASSERT_TRUE(cache.find("src/a.c", read_of(11).info, again));
  EXPECT_EQ(lines_of(again), "\"a.h;<sys/b.h;");
  EXPECT_EQ(cache.write(), 0);
}

// Two runs that loaded the same cache and write theirs one after the other: the file is the
// one written last, whole, and no file of either is left beside it.
TEST_F(ScanCache, RunsWritingAtOnceLeaveOneWholeCache) {
  save({{"src/a.c", read_of(11)}});
  cpp_scan_cache_t first(path_), second(path_);
  first.load("/work", run_start);
  second.load("/work", run_start);
  cpp_read_t b = read_of(12), c = read_of(13);
  first.update({{"src/b.c", &b}});
  second.update({{"src/c.c", &c}});
  EXPECT_EQ(second.write(), 0);
  EXPECT_EQ(first.write(), 0);
  EXPECT_TRUE(finds("src/b.c", read_of(12).info));
  EXPECT_FALSE(finds("src/c.c", read_of(13).info));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zelkc
