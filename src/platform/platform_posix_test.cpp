// Tests of the POSIX platform layer against real files in a temporary directory: the cases
// only the kernel can show (links, loops, nanosecond times, long working directories).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

// Each test runs in a new directory of its own, which SetUp makes and TearDown deletes, so names
// such as "f" or "d" can be reused from test to test.
class PosixPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zelkc-platform-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer;
    // afterwards templ holds the name of the directory it made.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    // The kernel reports a working directory with its links resolved. Resolving them here too lets
    // a test compare get_cwd's answer with a path built from dir_, even where the temporary
    // directory is reached through a link.
    dir_ = fs::canonical(templ).string();
  }
  // remove_all deletes a link itself and does not follow it, so dangling links and link loops left
  // by a test are no obstacle.
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // the next call sees its full size. An existing file is truncated, and a parent folder, as in
  // "d/f", must have been created first.
  void write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
  }

  std::string dir_;
};

// Bytes compare as unsigned: 'B' (0x42) comes before 'a' (0x61), and 0xE9 comes last. Compared as
// signed chars, 0xE9 would be negative and come first. The entries are created in another order
// than the expected one.
TEST_F(PosixPlatform, ListsEntriesSortedByByteWithDirectoryAndLinkBits) {
  write("b", "");
  write("a", "");
  write("B", "");
  write("\xE9t", "");
  fs::create_directory(path("d"));
  // A relative link target is resolved from the folder that holds the link, so "d" means the
  // directory created just above, whatever the working directory is.
  fs::create_directory_symlink("d", path("to_dir"));
  fs::create_symlink("missing", path("dangling"));
  // Two links that name each other can't be resolved at all. The listing must still succeed and
  // show both as links that are not directories.
  fs::create_symlink("loop2", path("loop1"));
  fs::create_symlink("loop1", path("loop2"));

  std::vector<dir_entry_t> entries;
  ASSERT_EQ(platform().list_dir(dir_, entries), 0);
  struct expected_t {
    const char* name;
    bool is_dir, is_link;
  };
  // is_dir describes what a link leads to, so to_dir has both bits set, while a link that leads
  // nowhere has is_link alone.
  const expected_t expected[] = {
      {"B", false, false},    {"a", false, false},       {"b", false, false},
      {"d", true, false},     {"dangling", false, true}, {"loop1", false, true},
      {"loop2", false, true}, {"to_dir", true, true},    {"\xE9t", false, false},
  };
  // A fatal check, because the loop below indexes both lists with the same i and a longer result
  // would run past the end of expected.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].is_dir, expected[i].is_dir);
    EXPECT_EQ(entries[i].is_link, expected[i].is_link);
  }
}

TEST_F(PosixPlatform, ListingAMissingDirectoryOrAFileReturnsTheErrorCode) {
  write("f", "");
  // The stale entry shows that a failed listing empties the vector and does not leave the caller
  // with old results.
  std::vector<dir_entry_t> entries{{"stale", false, false}};
  EXPECT_EQ(platform().list_dir(path("nope"), entries), ENOENT);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(platform().list_dir(path("f"), entries), ENOTDIR);
}

TEST_F(PosixPlatform, StatFollowsLinksAndLstatDoesNot) {
  write("f", "12345");
  fs::create_symlink("f", path("to_f"));
  fs::create_symlink("missing", path("dangling"));
  fs::create_symlink("loop2", path("loop1"));
  fs::create_symlink("loop1", path("loop2"));

  file_info_t info;
  ASSERT_EQ(platform().stat(path("to_f"), info), 0);
  // After following the link, the answer describes the target f, so the link bit is clear and the
  // size is that of "12345".
  EXPECT_FALSE(info.is_link);
  EXPECT_FALSE(info.is_dir);
  EXPECT_EQ(info.size, 5u);
  ASSERT_EQ(platform().lstat(path("to_f"), info), 0);
  EXPECT_TRUE(info.is_link);
  EXPECT_EQ(info.size, 1u);  // the link's own size: the length of "f"

  EXPECT_EQ(platform().stat(path("dangling"), info), ENOENT);
  ASSERT_EQ(platform().lstat(path("dangling"), info), 0);
  EXPECT_TRUE(info.is_link);
  EXPECT_FALSE(info.is_dir);
  EXPECT_EQ(platform().stat(path("loop1"), info), ELOOP);
  EXPECT_EQ(platform().stat(path("missing"), info), ENOENT);
  // Here f exists but is a regular file used as a folder, which is a different error from a name
  // that does not exist.
  EXPECT_EQ(platform().stat(path("f/x"), info), ENOTDIR);

  ASSERT_EQ(platform().stat(dir_, info), 0);
  EXPECT_TRUE(info.is_dir);
}

// The seconds value 4102444800 is above 2147483647, the largest a signed 32-bit time can hold. The
// nanoseconds show lost precision: cut to microseconds, 123456789 would come back as 123456000 and
// 5 as 0. The temporary directory's file system must be able to store such times.
TEST_F(PosixPlatform, SetTimesKeepsNanosecondsAndSecondsPast2038) {
  write("f", "");
  const file_time_t atime{1234567890, 5};
  const file_time_t mtime{4102444800, 123456789};  // 2100-01-01
  ASSERT_EQ(platform().set_times(path("f"), atime, mtime), 0);
  file_info_t info;
  ASSERT_EQ(platform().stat(path("f"), info), 0);
  EXPECT_EQ(info.mtime, mtime);
  EXPECT_EQ(info.atime, atime);
  EXPECT_EQ(platform().set_times(path("missing"), atime, mtime), ENOENT);
}

TEST_F(PosixPlatform, TouchCreatesMissingFileAndKeepsContentsOfExistingOne) {
  write("old", "kept");
  // Moves the file's times far into the past. Without this, the time left by the write a moment
  // ago could pass the check below even if touch did nothing.
  ASSERT_EQ(platform().set_times(path("old"), {1000, 0}, {1000, 0}), 0);
  const file_time_t before = platform().now();

  ASSERT_EQ(platform().touch(path("old")), 0);
  ASSERT_EQ(platform().touch(path("new")), 0);
  file_info_t info;
  ASSERT_EQ(platform().stat(path("old"), info), 0);
  EXPECT_EQ(info.size, 4u);
  // Comparing whole seconds leaves room for file times that are coarser than the clock: a stamp a
  // few milliseconds behind before still passes within the same second.
  EXPECT_GE(info.mtime.seconds, before.seconds);
  ASSERT_EQ(platform().stat(path("new"), info), 0);
  EXPECT_EQ(info.size, 0u);
  EXPECT_GE(info.mtime.seconds, before.seconds);

  // touch creates a missing file but not a missing folder on the way to it.
  EXPECT_EQ(platform().touch(path("nodir/f")), ENOENT);
}

TEST_F(PosixPlatform, RemoveFileRemovesFilesAndLinksButNotDirectories) {
  write("f", "");
  fs::create_symlink("missing", path("dangling"));
  fs::create_directory(path("d"));
  EXPECT_EQ(platform().remove_file(path("f")), 0);
  EXPECT_FALSE(fs::exists(path("f")));
  EXPECT_EQ(platform().remove_file(path("f")), ENOENT);
  EXPECT_EQ(platform().remove_file(path("dangling")), 0);
  // is_symlink looks at the name itself. fs::exists would follow the link and answer false for a
  // dangling one even if it were still there.
  EXPECT_FALSE(fs::is_symlink(path("dangling")));
  // Systems differ in how unlink refuses a directory: POSIX names EPERM, Linux gives EISDIR. The
  // platform layer has to report EISDIR.
  EXPECT_EQ(platform().remove_file(path("d")), EISDIR);
  EXPECT_TRUE(fs::is_directory(path("d")));
}

TEST_F(PosixPlatform, ReadableFileExcludesDirectoriesAndMissingNames) {
  write("f", "x");
  fs::create_directory(path("d"));
  fs::create_directory_symlink("d", path("to_d"));
  fs::create_symlink("missing", path("dangling"));
  EXPECT_TRUE(platform().is_readable_file(path("f")));
  EXPECT_FALSE(platform().is_readable_file(path("d")));
  // Links are followed before the kind of file is judged, so a link to a directory is refused like
  // the directory.
  EXPECT_FALSE(platform().is_readable_file(path("to_d")));
  EXPECT_FALSE(platform().is_readable_file(path("dangling")));
  EXPECT_FALSE(platform().is_readable_file(path("missing")));
}

TEST_F(PosixPlatform, GetCwdReturnsDirectoriesLongerThanAnyFirstBuffer) {
  std::string deep = dir_;
  // Each round adds a slash and 60 equal letters, from 'a' to 'l', so the path grows by 12 * 61 =
  // 732 bytes while each part stays well below the usual limit of 255 for one name.
  for (int i = 0; i < 12; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  fs::create_directories(deep);

  std::string original;
  ASSERT_EQ(platform().get_cwd(original), 0);
  ASSERT_EQ(platform().change_cwd(deep), 0);
  std::string cwd;
  // Not a fatal check: a failed ASSERT would leave the test here, with the process still inside a
  // directory that TearDown deletes. The result is compared after the way back.
  EXPECT_EQ(platform().get_cwd(cwd), 0);
  ASSERT_EQ(platform().change_cwd(original), 0);
  EXPECT_EQ(cwd, deep);
  EXPECT_EQ(platform().change_cwd(path("missing")), ENOENT);
}

// Lookups in a folder go through an open handle of the folder: once the file system has
// changed, the name must lead where a fresh walk of the path leads, and errors must carry the
// errno of the plain path.
TEST_F(PosixPlatform, LookupsInAFolderFollowTheFolderNowNamedByThePath) {
  fs::create_directory(path("d"));
  write("d/f", "old");
  write("plain", "");
  file_info_t info;
  std::string contents;
  bool whole = false;
  // These first lookups give the platform the chance to keep a handle on d. After the rename
  // below, such a handle leads to the folder now called e.
  ASSERT_EQ(platform().stat(path("d/f"), info), 0);
  ASSERT_EQ(platform().read_file(path("d/f"), 100, contents, whole, info), 0);
  EXPECT_EQ(contents, "old");

  fs::rename(path("d"), path("e"));
  fs::create_directory(path("d"));
  write("d/g", "new");
  // The rename and the new folder were made through std::filesystem, behind the platform's back,
  // so the test has to announce the change itself.
  fs_changed();
  // The old file still exists as e/f, so a lookup through an outdated handle would succeed here
  // where the path gives ENOENT.
  EXPECT_EQ(platform().stat(path("d/f"), info), ENOENT);
  EXPECT_EQ(platform().read_file(path("d/f"), 100, contents, whole, info), ENOENT);
  ASSERT_EQ(platform().read_file(path("d/g"), 100, contents, whole, info), 0);
  EXPECT_EQ(contents, "new");

  struct case_t {
    const char* name;
    int error;
  };
  // The last case names an existing file with a trailing slash, which asks for a directory, hence
  // ENOTDIR.
  const case_t cases[] = {
      {"plain/x", ENOTDIR}, {"missing/x", ENOENT}, {"d/missing", ENOENT}, {"d/g/", ENOTDIR}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform().stat(path(c.name), info), c.error);
    EXPECT_EQ(platform().read_file(path(c.name), 100, contents, whole, info), c.error);
  }
  // A relative name with dot components resolves as the kernel resolves it.
  std::string cwd;
  ASSERT_EQ(platform().get_cwd(cwd), 0);
  ASSERT_EQ(platform().change_cwd(dir_), 0);
  EXPECT_EQ(platform().read_file("e/../e/./f", 100, contents, whole, info), 0);
  EXPECT_EQ(contents, "old");
  // The working directory belongs to the whole process, so it is put back for later tests and
  // before TearDown deletes dir_.
  ASSERT_EQ(platform().change_cwd(cwd), 0);
}

TEST(PosixPlatformShell, ReportsExitCodeAndSignalAs128PlusNumber) {
  struct case_t {
    const char* command;
    int expected;
  };
  // In the kill cases $$ is the process number of the shell itself, so the shell dies by the
  // signal: signal 9 gives 137 and 15 gives 143. 255 is the largest exit code a process can
  // report.
  const case_t cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -9 $$", 128 + 9},
      {"kill -15 $$", 128 + 15},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(platform().run_shell(c.command), c.expected);
  }
}

// The program is found through PATH and gets the words of the command line as arguments.
TEST(PosixPlatformProgram, StartsProgramsFromPathWithTheLinesWords) {
  struct case_t {
    const char* program;
    const char* command_line;
    int expected;
  };
  // expr exits with 0 for a result such as 2 and with 1 for the result 0. The fourth line gives 1
  // when it is split at runs of blanks and tabs into expr, 0, + and 0; passed as one word, it
  // would be a non-zero string and give 0. A program that isn't found gives -1, which no exit code
  // can be.
  const case_t cases[] = {
      {"true", "true", 0},
      {"false", "false", 1},
      {"expr", "expr 1 + 1", 0},
      {"expr", " expr\t0  +  0 ", 1},  // expr's status for the value 0
      {"zelkc-surely-no-such-program", "zelkc-surely-no-such-program", -1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(platform().run_program(c.program, c.command_line), c.expected);
  }
}

TEST(PosixPlatformProgram, HasNoVersionQuery) {
  EXPECT_EQ(platform().os_family(), os_family_t::posix);
}

TEST(PosixPlatformEnv, ReadsSetVariablesAndReportsUnsetOnes) {
  // The starting value shows that a failed lookup leaves the caller's string as it was.
  std::string value = "untouched";
  EXPECT_FALSE(platform().get_env("ZELKC_TEST_SURELY_UNSET_VARIABLE", value));
  EXPECT_EQ(value, "untouched");
  ASSERT_EQ(setenv("ZELKC_TEST_VARIABLE", "a b", 1), 0);
  EXPECT_TRUE(platform().get_env("ZELKC_TEST_VARIABLE", value));
  EXPECT_EQ(value, "a b");
  unsetenv("ZELKC_TEST_VARIABLE");
}

TEST(PosixPlatformClock, NowIsTheTimeOfDay) {
  const auto system_now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const file_time_t now = platform().now();
  // The two clocks are read one after the other, so a second may turn between the readings; the
  // margin of 2 absorbs that.
  EXPECT_LE(std::abs(now.seconds - system_now), 2);
  EXPECT_GE(now.nanoseconds, 0);
  EXPECT_LT(now.nanoseconds, 1000000000);
}

// Every call that may change a file or the meaning of a relative name starts a new
// file-system generation, even when it fails; reading keeps the generation.
TEST_F(PosixPlatform, ChangesStartANewFileSystemGenerationAndReadsDoNot) {
  write("f", "x");
  std::string cwd;
  ASSERT_EQ(platform().get_cwd(cwd), 0);
  const file_time_t t{100, 0};
  // The cases depend on their order: touch creates g, and remove then deletes it. Changing to the
  // current directory moves nowhere, yet it must count as a change.
  const struct {
    const char* call;
    std::function<void()> act;
    bool changes;
  } cases[] = {
      {"stat", [&] { file_info_t i; (void)platform().stat(path("f"), i); }, false},
      {"read", [&] {
         std::string c;
         bool w = false;
         file_info_t i;
         (void)platform().read_file(path("f"), 10, c, w, i);
       }, false},
      {"set times", [&] { (void)platform().set_times(path("f"), t, t); }, true},
      {"failed set times", [&] { (void)platform().set_times(path("none"), t, t); }, true},
      {"touch", [&] { (void)platform().touch(path("g")); }, true},
      {"remove", [&] { (void)platform().remove_file(path("g")); }, true},
      {"change directory", [&] { (void)platform().change_cwd(cwd); }, true},
      {"command", [] { (void)platform().run_shell("true"); }, true},
  };
  for (const auto& c : cases) {
    // Read anew for each case, so that a change made by an earlier call isn't credited to this
    // one.
    uint64_t before = fs_generation();
    c.act();
    EXPECT_EQ(fs_generation() != before, c.changes) << c.call;
  }
}

TEST_F(PosixPlatform, ReadsSmallFilesWholeAndOnlyProbesTheRest) {
  std::string big(100000, 'b');
  write("small", "abc\n");
  write("empty", "");
  write("big", big);
  fs::create_directory(path("dir"));
  struct case_t {
    const char* name;
    uint64_t limit;
    int error;
    bool whole;
    std::string contents;
  };
  // The limit is inclusive: the 4 bytes of small are read whole at limit 4 but not at 3. A file
  // over the limit is no error; it gives 0 with whole false and empty contents. The flag is what
  // tells it from an empty file, which is whole even at limit 0.
  const case_t cases[] = {
      {"small", 1000, 0, true, "abc\n"},  {"small", 4, 0, true, "abc\n"},
      {"small", 3, 0, false, ""},         {"empty", 0, 0, true, ""},
      {"big", 200000, 0, true, big},      {"big", 99999, 0, false, ""},
      {"dir", 1000, EISDIR, false, ""},   {"missing", 1000, ENOENT, false, ""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
    // Both start with values a failed or partial read must replace, so a call that leaves them
    // alone is noticed.
    std::string contents = "stale";
    bool whole = true;
    file_info_t info;
    EXPECT_EQ(platform().read_file(path(c.name), c.limit, contents, whole, info), c.error);
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(contents, c.contents);
    // Readability doesn't depend on the limit: big counts as readable even where read_file
    // declines to return its contents.
    EXPECT_EQ(platform().is_readable_file(path(c.name)), c.error == 0);
    if (c.error == 0) {
      // The answer of the open file is the one a stat of the name gives.
      file_info_t by_name;
      ASSERT_EQ(platform().stat(path(c.name), by_name), 0);
      EXPECT_EQ(info.mtime, by_name.mtime);
      EXPECT_EQ(info.size, by_name.size);
      EXPECT_FALSE(info.is_dir);
    }
  }
}

// Inputs are regular files only: a FIFO nobody writes to would make a read wait for ever, a
// device like /dev/zero would never end. Both are refused at once, without waiting; so is a
// directory, with its own error.
TEST_F(PosixPlatform, InputsAreRegularFilesOnly) {
  write("small", "abc\n");
  fs::create_directory(path("dir"));
  // Mode 0600 lets the owner read the FIFO, so the refusal comes from the kind of file and not
  // from its permissions.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {path("small"), 0},
      {path("dir"), EISDIR},
      {path("fifo"), not_regular_file_error},
      {"/dev/null", not_regular_file_error},
      {"/dev/zero", not_regular_file_error},
      {path("missing"), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string contents = "stale";
    bool whole = true;
    file_info_t info;
    EXPECT_EQ(platform().read_file(c.name, 1000, contents, whole, info), c.error);
    EXPECT_EQ(whole, c.error == 0);
    EXPECT_EQ(contents, c.error == 0 ? "abc\n" : "");
    EXPECT_EQ(platform().is_readable_file(c.name), c.error == 0);
    FILE* stream = stdout;  // to be cleared by a failure
    EXPECT_EQ(open_input_file(c.name.c_str(), stream), c.error);
    if (c.error != 0) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    ASSERT_NE(stream, nullptr);
    // Eight zeroed bytes for a file of four: the read stops at the end of the file, and the zeros
    // left over terminate the string for the comparison.
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 4u);
    EXPECT_STREQ(buffer, "abc\n");
    // After a success the stream belongs to the caller, who has to close it.
    std::fclose(stream);
  }
}

}  // namespace
#if defined(__linux__)
// A helper with a table of its own: what it opens is its alone, what was open before stays
// usable on both sides.
TEST(PosixDescriptors, OwnTableKeepsTheThreadsFilesToItself) {
  // Opened before the thread starts, so that the helper's table contains it from the beginning.
  int before = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(before, 0);
  int opened = -1;
  bool before_usable_there = false;
  std::thread helper([&] {
    // Must run before the helper opens anything, or the new descriptor would land in the table
    // shared with the main thread.
    use_own_descriptor_table();
    before_usable_there = ::fcntl(before, F_GETFD) != -1;
    opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Left open: the table goes with the thread.
  });
  // The helper writes before_usable_there and opened without a lock; join makes both visible here
  // and must come before they are read.
  helper.join();
  EXPECT_TRUE(before_usable_there);
  ASSERT_GE(opened, 0);
  // A number free in the copy was free in the main thread's table, which opened nothing since.
  EXPECT_EQ(::fcntl(opened, F_GETFD), -1);
  // The helper left its descriptor open, so with a shared table the number could still be valid
  // here; EBADF shows that this table has no such entry.
  EXPECT_EQ(errno, EBADF);
  EXPECT_NE(::fcntl(before, F_GETFD), -1);
  ::close(before);
}
#endif

}  // namespace zelkc
