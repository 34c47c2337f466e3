// Tests of the path-name helpers behind the str_ built-ins.
#include "builtins/path_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_paths.h"

namespace zelkc {
namespace {

// Turns a string_t into a std::string, so that the expectations can compare it with plain literals
// and join two results with +.
std::string s(const string_t& t) { return std::string(t.view()); }

TEST(PathNames, TakesNamesApart) {
  struct case_t {
    const char* full;
    const char* name;      // extract_file_name
    const char* path;      // extract_file_path
    const char* name_ext;  // exclude_file_path
    const char* ext;       // extract_file_ext
    const char* no_ext;    // exclude_file_ext
  };
  // Rows where the functions differ on purpose: "dir.d/file" has the extension ".d/file" because
  // the extension scan runs across separators, while the name scan stops at the slash and finds no
  // dot. For ".profile" the leading dot counts as the start of an extension, so the name is empty.
  // "main.cpp" gives the path "." but "/main.cpp" gives an empty path.
  const case_t cases[] = {
      {"C:\\src\\main.cpp", "main", "C:\\src", "main.cpp", ".cpp", "C:\\src\\main"},
      {"dir/archive.tar.gz", "archive.tar", "dir", "archive.tar.gz", ".gz", "dir/archive.tar"},
      {"C:\\main.cpp", "main", "C:", "main.cpp", ".cpp", "C:\\main"},
      {"C:main.cpp", "main", "C:", "main.cpp", ".cpp", "C:main"},
      {"\\main.cpp", "main", "", "main.cpp", ".cpp", "\\main"},
      {"/main.cpp", "main", "", "main.cpp", ".cpp", "/main"},
      {"main.cpp", "main", ".", "main.cpp", ".cpp", "main"},
      {"", "", ".", "", "", ""},
      {"dir/", "", "dir", "", "", "dir/"},
      {".profile", "", ".", ".profile", ".profile", ""},
      {"dir/.profile", "", "dir", ".profile", ".profile", "dir/"},
      {"dir.d/file", "file", "dir.d", "file", ".d/file", "dir"},
      {"file.", "file", ".", "file.", ".", "file"},
      {"a/b\\c:d.e", "d", "a/b\\c:", "d.e", ".e", "a/b\\c:d"},
      {"noext", "noext", ".", "noext", "", "noext"},
  };
  for (const case_t& c : cases) {
    // Both tables run in loops, so the trace is what names the failing row.
    SCOPED_TRACE(c.full);
    const string_t full(c.full);
    EXPECT_EQ(s(extract_file_name(full)), c.name);
    EXPECT_EQ(s(extract_file_path(full)), c.path);
    EXPECT_EQ(s(exclude_file_path(full)), c.name_ext);
    EXPECT_EQ(s(extract_file_ext(full)), c.ext);
    EXPECT_EQ(s(exclude_file_ext(full)), c.no_ext);
    // The extension functions always split at the same dot.
    EXPECT_EQ(s(exclude_file_ext(full)) + s(extract_file_ext(full)), c.full);
  }
}

// The separator written is the platform's: '/' on POSIX, '\' on Windows.
TEST(PathNames, WritesThePlatformsSeparator) {
  // Only the corrected text goes through test::native. The input is kept as written, because
  // with_ending_slash must leave the separators already in the text alone.
  struct case_t {
    const char* in;
    const char* corrected;  // every separator written as '/'
    bool appends;           // with_ending_slash appends a separator
  };
  // "dir\" gets nothing appended, since either slash counts as an ending whatever the platform
  // writes. "C:" does get one, because a colon is a separator for taking names apart but not an
  // ending slash.
  const case_t cases[] = {
      {"a/b\\c/", "a/b/c/", false},
      {"", "", true},
      {"dir", "dir", true},
      {"dir\\", "dir/", false},
      {"C:", "C:", true},
      {"\\\\server\\share", "//server/share", true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(s(correct_path_separators(string_t(c.in))), test::native(c.corrected));
    // The expected text starts with the unchanged input, so a rewrite of the inner backslashes in
    // "\\server\share" would fail here.
    EXPECT_EQ(s(with_ending_slash(string_t(c.in))),
              std::string(c.in) + (c.appends ? test::sep() : ""));
  }
}

}  // namespace
}  // namespace zelkc
