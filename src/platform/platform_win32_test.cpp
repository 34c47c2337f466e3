// Tests of the Windows platform layer against real files in a temporary directory (run under
// Wine in CI): 64-bit sizes, times with their 100 ns parts before 1970 and after 2038, errno
// codes for the system's errors, the command interpreter and the version query.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/test_files.h"
#include "platform/platform.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

// Checks the platform layer by building real state with the standard library, calling platform()
// and comparing its return code and out-parameters with that state. The calls return 0 or an errno
// code and fill their results by reference, so many tests pass in stale values to see what a call
// overwrites. GoogleTest builds a new fixture object, and with it a new temp_, for each TEST_F;
// the plain TESTs need no files. The working directory and the environment belong to the whole
// process, so changes to them outlast a single call.
class Win32Platform : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "\\" + name; }
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before the platform layer looks at it. Binary mode keeps \r\n and 0x1A as given. A directory
  // in name must already exist, since opening a stream creates none.
  void write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
  }

  test::temp_dir_t temp_{"zelkc-platform-"};
  // Initialised from temp_, so it must stay declared after it: members are initialised in
  // declaration order.
  std::string dir_ = temp_.string();
};

// Keeps the order of entries and marks directories with a trailing backslash, so one comparison
// checks names, order and is_dir together.
std::vector<std::string> names(const std::vector<dir_entry_t>& entries) {
  std::vector<std::string> out;
  for (const dir_entry_t& e : entries) out.push_back(e.name + (e.is_dir ? "\\" : ""));
  return out;
}

TEST_F(Win32Platform, ListsEntriesSortedByByteWithDirectoryBits) {
  write("b.c", "");
  write("B.h", "");
  write("a.c", "");
  fs::create_directory(path("sub"));
  write("sub\\deep.c", "");
  std::vector<dir_entry_t> entries;
  ASSERT_EQ(platform().list_dir(dir_, entries), 0);
  // 'B' (0x42) sorts before 'a' (0x61), which an order that ignores case would not give. The exact
  // match also shows that ".", ".." and the nested deep.c are left out.
  EXPECT_EQ(names(entries), (std::vector<std::string>{"B.h", "a.c", "b.c", "sub\\"}));
  // A trailing separator of either kind names the same directory.
  ASSERT_EQ(platform().list_dir(dir_ + "\\sub\\", entries), 0);
  // entries still held the four names of the first listing, so this also shows that list_dir
  // replaces the contents instead of appending.
  EXPECT_EQ(names(entries), std::vector<std::string>{"deep.c"});
  ASSERT_EQ(platform().list_dir(dir_ + "/sub/", entries), 0);
  EXPECT_EQ(names(entries), std::vector<std::string>{"deep.c"});
}

TEST_F(Win32Platform, ListingAMissingDirectoryOrAFileReturnsTheErrorCode) {
  write("a.c", "");
  // The stale entry shows that a failed listing empties the vector too.
  std::vector<dir_entry_t> entries{dir_entry_t{"stale", false, false}};
  EXPECT_EQ(platform().list_dir(path("missing"), entries), ENOENT);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(platform().list_dir(path("a.c"), entries), ENOTDIR);
  EXPECT_EQ(platform().list_dir(path("missing\\deeper"), entries), ENOENT);
}

TEST_F(Win32Platform, StatReportsDirectoriesFilesAndMissingNames) {
  write("f.txt", "12345");
  fs::create_directory(path("d"));
  file_info_t info;
  ASSERT_EQ(platform().stat(path("f.txt"), info), 0);
  EXPECT_FALSE(info.is_dir);
  EXPECT_EQ(info.size, 5u);
  ASSERT_EQ(platform().lstat(path("f.txt"), info), 0);
  EXPECT_FALSE(info.is_link);
  ASSERT_EQ(platform().stat(path("d"), info), 0);
  EXPECT_TRUE(info.is_dir);
  ASSERT_EQ(platform().stat(path("d\\"), info), 0);
  EXPECT_TRUE(info.is_dir);
  EXPECT_EQ(platform().stat(path("missing"), info), ENOENT);
  // Windows has separate errors for a missing file and a missing parent directory; both have to
  // come out as ENOENT.
  EXPECT_EQ(platform().stat(path("missing\\f"), info), ENOENT);
  EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
}

// 32-bit size fields would wrap: a sparse file past 4 GiB shows the whole size.
TEST_F(Win32Platform, SizesPast4GiB) {
  write("big", "");
  // This is 5368709123; cut to 32 bits it would read 1073741827. The shift needs the 64-bit
  // operand, because 5 << 30 does not fit in an int.
  const uint64_t size = (uint64_t{5} << 30) + 3;
  fs::resize_file(path("big"), size);
  file_info_t info;
  ASSERT_EQ(platform().stat(path("big"), info), 0);
  EXPECT_EQ(info.size, size);
}

// The file system keeps 100 ns steps, before 1970 as after 2038.
TEST_F(Win32Platform, SetTimesKeeps100NanosecondStepsBefore1970AndPast2038) {
  write("f", "x");
  struct case_t {
    file_time_t mtime;
    file_time_t atime;
  };
  // Nanoseconds count forward from the second, also before 1970: {-1, 500000000} is half a second
  // before the epoch. Each value is a multiple of 100, so it must come back exactly. 2147483648 is
  // 2^31, one more than a signed 32-bit time holds.
  const case_t cases[] = {
      {{1700000000, 123456700}, {1600000000, 0}},
      {{-1000000000, 999999900}, {-1, 500000000}},  // 1938, and just before 1970
      {{4102444800, 100}, {2147483648, 0}},         // 2100, and just past 2038
      {{1, 0}, {0, 0}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.mtime.seconds);
    // set_times takes the access time first, while case_t lists mtime first.
    ASSERT_EQ(platform().set_times(path("f"), c.atime, c.mtime), 0);
    file_info_t info;
    ASSERT_EQ(platform().stat(path("f"), info), 0);
    EXPECT_EQ(info.mtime, c.mtime);
    EXPECT_EQ(info.atime, c.atime);
  }
}

TEST_F(Win32Platform, SetTimesRefusesTimesBefore1601AndMissingFiles) {
  write("f", "x");
  const file_time_t ok{1000000000, 0};
  // Windows file times count from 1601-01-01, which is -11644473600 seconds here; this is one
  // second earlier.
  EXPECT_EQ(platform().set_times(path("f"), ok, file_time_t{-11644473601, 0}), EINVAL);
  EXPECT_EQ(platform().set_times(path("missing"), ok, ok), ENOENT);
}

TEST_F(Win32Platform, TouchCreatesMissingFileAndKeepsContentsOfExistingOne) {
  write("old", "contents");
  const file_time_t past{1000000000, 0};
  // Moves both times back to 2001; otherwise the file just written could pass the checks below
  // without touch changing anything.
  ASSERT_EQ(platform().set_times(path("old"), past, past), 0);
  const file_time_t before = platform().now();
  ASSERT_EQ(platform().touch(path("old")), 0);
  ASSERT_EQ(platform().touch(path("new")), 0);
  file_info_t info;
  ASSERT_EQ(platform().stat(path("old"), info), 0);
  EXPECT_EQ(info.size, 8u);
  EXPECT_GE(info.mtime.seconds, before.seconds);
  EXPECT_GE(info.atime.seconds, before.seconds);
  ASSERT_EQ(platform().stat(path("new"), info), 0);
  EXPECT_EQ(info.size, 0u);
  EXPECT_EQ(platform().touch(path("missing\\new")), ENOENT);
}

TEST_F(Win32Platform, RemoveFileRemovesFilesButNotDirectories) {
  write("f", "");
  fs::create_directory(path("d"));
  EXPECT_EQ(platform().remove_file(path("f")), 0);
  EXPECT_FALSE(fs::exists(path("f")));
  // Windows reports deleting a directory as a file as a denied access, so EISDIR has to be told
  // apart from a real EACCES.
  EXPECT_EQ(platform().remove_file(path("d")), EISDIR);
  EXPECT_TRUE(fs::exists(path("d")));
  EXPECT_EQ(platform().remove_file(path("f")), ENOENT);
  EXPECT_STREQ(std::strerror(EISDIR), "Is a directory");
}

TEST_F(Win32Platform, ReadableFileExcludesDirectoriesAndMissingNames) {
  write("f", "");
  fs::create_directory(path("d"));
  EXPECT_TRUE(platform().is_readable_file(path("f")));
  EXPECT_FALSE(platform().is_readable_file(path("d")));
  EXPECT_FALSE(platform().is_readable_file(path("missing")));
}

// The C library refuses to open a directory as a denied access; zelkc names the fault.
TEST_F(Win32Platform, FailedOpenOfADirectoryIsEisdir) {
  fs::create_directory(path("d"));
  write("f", "");
  EXPECT_EQ(std::fopen(path("d").c_str(), "rb"), nullptr);
  // The second argument is the errno value of the failed open. Only EACCES on a directory is
  // changed here; the readable f keeps the code it was given.
  EXPECT_EQ(fopen_error(path("d").c_str(), EACCES), EISDIR);
  EXPECT_EQ(fopen_error(path("f").c_str(), EACCES), EACCES);
  EXPECT_EQ(fopen_error(path("missing").c_str(), ENOENT), ENOENT);
}

TEST_F(Win32Platform, ReadsSmallFilesWholeAndOnlyProbesTheRest) {
  // A 0x1A byte ends nothing: the layer reads bytes, not text.
  write("small", "abc\r\n\x1a tail");
  fs::create_directory(path("d"));
  struct case_t {
    const char* name;
    uint64_t limit;
    int error;
    bool whole;
    std::string contents;
  };
  // The contents are 3 + 2 + 1 + 5 = 11 bytes, so limit 11 still reads the file whole and limit 10
  // does not: the limit is inclusive.
  const case_t cases[] = {
      {"small", 1000, 0, true, "abc\r\n\x1a tail"},
      {"small", 11, 0, true, "abc\r\n\x1a tail"},
      {"small", 10, 0, false, ""},
      {"d", 1000, EISDIR, false, ""},
      {"missing", 1000, ENOENT, false, ""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
    // Both start with wrong values for the cases that read nothing, so read_file must reset them
    // on errors and on files over the limit.
    std::string contents = "stale";
    bool whole = true;
    file_info_t info;
    EXPECT_EQ(platform().read_file(path(c.name), c.limit, contents, whole, info), c.error);
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(contents, c.contents);
    if (c.error == 0) {
      // Holds for limit 10 as well: the size is reported even when the contents are not read.
      EXPECT_EQ(info.size, 11u);
    }
  }
}

TEST_F(Win32Platform, ChangesAndReportsTheWorkingDirectory) {
  std::string start;
  ASSERT_EQ(platform().get_cwd(start), 0);
  write("f", "");
  ASSERT_EQ(platform().change_cwd(dir_), 0);
  std::string now;
  ASSERT_EQ(platform().get_cwd(now), 0);
  EXPECT_EQ(fs::path(now), fs::path(dir_));
  EXPECT_TRUE(platform().is_readable_file("f"));
  EXPECT_EQ(platform().change_cwd("missing"), ENOENT);
  // ENOTDIR rather than ENOENT shows that the failed change before it left the working directory
  // at dir_, where f exists.
  EXPECT_EQ(platform().change_cwd("f"), ENOTDIR);
  // Later tests share this process, and Windows does not remove a directory that is a process's
  // current one.
  ASSERT_EQ(platform().change_cwd(start), 0);
}

TEST(Win32PlatformCommands, InterpreterAndProgramsReportTheExitCode) {
  EXPECT_EQ(platform().run_shell("exit 0"), 0);
  EXPECT_EQ(platform().run_shell("exit 3"), 3);
  EXPECT_EQ(platform().run_shell("exit 300"), 300);  // no 8-bit status on Windows
  // Found through PATH, with the extensions tried for a name without one.
  EXPECT_EQ(platform().run_program("cmd", "cmd /c exit 4"), 4);
  EXPECT_EQ(platform().run_program("cmd.exe", "cmd /c exit 5"), 5);
  EXPECT_EQ(platform().run_program("zelkc-surely-no-such-program", "x"), -1);
}

TEST(Win32PlatformCommands, AnInterruptIsTheControlCStatus) {
  // The same 32 bits as 0xC000013A, read as a signed int.
  EXPECT_TRUE(is_interrupted_status(-1073741510));  // STATUS_CONTROL_C_EXIT
  // 130 and 131 are 128 + 2 and 128 + 3, the shell's form for signals; here they are ordinary exit
  // codes.
  EXPECT_FALSE(is_interrupted_status(130));
  EXPECT_FALSE(is_interrupted_status(131));
}

TEST(Win32PlatformVersion, ReportsTheNtFamily) {
  EXPECT_EQ(platform().os_family(), os_family_t::windows_nt);
}

TEST(Win32PlatformEnv, ReadsSetVariablesAndReportsUnsetOnes) {
  std::string value = "untouched";
  EXPECT_FALSE(platform().get_env("ZELKC_TEST_SURELY_UNSET_VARIABLE", value));
  // An unset variable leaves value alone, so a caller can put a default there first.
  EXPECT_EQ(value, "untouched");
  ASSERT_EQ(_putenv("ZELKC_TEST_VARIABLE=a b"), 0);
  EXPECT_TRUE(platform().get_env("ZELKC_TEST_VARIABLE", value));
  EXPECT_EQ(value, "a b");
}

TEST(Win32PlatformClock, NowIsTheTimeOfDay) {
  const auto system = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const file_time_t now = platform().now();
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(now.seconds - system), 5);
  EXPECT_GE(now.nanoseconds, 0);
  EXPECT_LT(now.nanoseconds, 1000000000);
}

TEST(Win32PlatformRules, WritesBackslashesAndFoldsCase) {
  EXPECT_EQ(path_separator, '\\');
  EXPECT_STREQ(predefined_symbol, "NT");
  EXPECT_TRUE(is_path_separator('/'));
  EXPECT_TRUE(is_path_separator('\\'));
  // Names that differ only in separator or ASCII case get one form: "Src/A.c" becomes "src\a.c".
  EXPECT_EQ(normal_form_char('/'), '\\');
  EXPECT_EQ(normal_form_char('A'), 'a');
  EXPECT_EQ(normal_form_char('\xC9'), '\xC9');  // tolower of the C locale: ASCII only
  EXPECT_GE(processor_count(), 1u);
}

}  // namespace
}  // namespace zelkc
