// Tests of the include scanner's reading rules over real files.
#include "analyser/cpp_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/diag.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

class recording_sink_t final : public cpp_include_sink_t {
 public:
  void on_include(bool angle, std::string_view name) override {
    found.push_back(angle ? "<" + std::string(name) + ">" : "\"" + std::string(name) + "\"");
  }
  std::vector<std::string> found;
};

class CppReaderTest : public ::testing::Test {
 protected:
  CppReaderTest() {
    dir_ = fs::temp_directory_path() /
           ("zelkc_cpp_reader_" + std::to_string(std::random_device()()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  ~CppReaderTest() override { fs::remove_all(dir_); }

  // Scans text written to a file; returns the includes seen, in order.
  std::vector<std::string> scan(const std::string& text) {
    std::string path = (dir_ / "scanned.cpp").string();
    std::ofstream(path, std::ios::binary) << text;
    recording_sink_t sink;
    EXPECT_EQ(cpp_scan_file(path.c_str(), sink), 0);
    return sink.found;
  }

  fs::path dir_;
};

using found_t = std::vector<std::string>;

TEST_F(CppReaderTest, FindsIncludeLinesByTheReadingRules) {
  struct case_t {
    const char* text;
    found_t found;
  };
  const case_t cases[] = {
      {"#include \"b.h\"\n#include <c.h>\n", {"\"b.h\"", "<c.h>"}},
      {"/* #include <x.h> */\n// #include <y.h>\nint a; // #include <z.h>\n", {}},
      {"/* first */ #include <a.h>\n", {"<a.h>"}},
      {"/** stars **/#include <a.h>\n", {"<a.h>"}},
      {"# include <a.h>\n#include<b.h>\n  \t#  include\t\"c.h\"\n", {"<a.h>", "<b.h>", "\"c.h\""}},
      {"#inc lude <a.h>\n#in/*x*/clude \"b.h\"\n", {"<a.h>", "\"b.h\""}},
      {"#includes <a.h>\n#pragma once\n#define X 1\n#\n#if 1\n#include <b.h>\n", {"<b.h>"}},
      {"#include <a.h\n#include <b.h>\n", {"<b.h>"}},
      {"#include \"a.h\n#include <b.h>\n", {"<b.h>"}},
      {"#include <>\n#include \"\"\n#include <b.h>\n", {"<b.h>"}},
      {"#include\n#include <b.h>\n", {"<b.h>"}},
      {"#include a.h\n#include <b.h>\n", {"<b.h>"}},
      {"#include <my file.h>\n#include <a/* gone */.h>\n", {"<myfile.h>", "<a.h>"}},
      {"#include <a.h> // trailing\n#include <b.h> /* trailing */\n", {"<a.h>", "<b.h>"}},
      {"#include <a.h>\r\n#include \"b.h\"\r\n", {"<a.h>", "\"b.h\""}},
      // White space is that of the "C" locale: \v and \f count, a byte above 127 does not.
      {"\v#\f include\v<a.h>\n#\xa0include <b.h>\n", {"<a.h>"}},
      {"#include <a.h>", {"<a.h>"}},
      {"#include <a.h", {}},
      {"#include <a.h> // no line end", {"<a.h>"}},
      {"x = 1; #include <a.h>\n#include <b.h>\n", {"<b.h>"}},
      // The rest of a line skipped past a comment that closes on a later line runs on to the
      // end of that later line.
      {"int a; /* open\n#include <a.h> */ #include <b.h>\n#include <c.h>\n", {"<c.h>"}},
      {"#include \"a.h\" junk /* open\n#include <b.h> */\n#include <c.h>\n", {"\"a.h\"", "<c.h>"}},
      // A line end inside a comment within the directive ends it right after that comment.
      {"#include /* open\n*/ <a.h>\n#include <b.h>\n", {"<b.h>"}},
      {"#include // comment\n#include <b.h>\n", {"<b.h>"}},
      {"/ #include <a.h>\n#include <b.h>\n", {"<b.h>"}},
      {"#include <a.h>/", {"<a.h>"}},
      {"/* never closed\n#include <a.h>\n", {}},
      {"", {}},
      // The end of the file in every place a reading rule can meet it.
      {"#include <a.h>\n#", {"<a.h>"}},
      {"#include <a.h>\n#inc", {"<a.h>"}},
      {"#include <a.h>\n#include", {"<a.h>"}},
      {"#include <a.h>\n#include /* open", {"<a.h>"}},
      {"#include <a.h>\n#include <b/", {"<a.h>"}},
      {"#include <a.h>\n#include \"b.h", {"<a.h>"}},
      {"#include <a.h> /* open", {"<a.h>"}},
      {"#include <a.h> /", {"<a.h>"}},
      {"#include <a.h>\n/", {"<a.h>"}},
      {"#include <a.h>\n/*", {"<a.h>"}},
      {"#include <a.h>\n/* x *", {"<a.h>"}},
      {"#include <a.h>\nint a; /", {"<a.h>"}},
      {"#include <a.h>\n#pragma", {"<a.h>"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scan(c.text), c.found);
  }
}

TEST_F(CppReaderTest, PushBackWorksAcrossBufferRefills) {
  // Small files are read whole, larger ones block by block: both sizes for every case.
  for (size_t fill : {size_t{cpp_reader_t::buffer_size} - 1, size_t{whole_read_limit} - 1}) {
    SCOPED_TRACE(fill);
    // The '/' is the last byte of a block; what follows it arrives with the refill.
    EXPECT_EQ(scan(std::string(fill, ' ') + "/x\n#include <a.h>\n"), found_t{"<a.h>"});
    EXPECT_EQ(scan(std::string(fill, ' ') + "// #include <x.h>\n#include <b.h>\n"),
              found_t{"<b.h>"});
    EXPECT_EQ(scan(std::string(fill - 2, '\n') + "#include <c.h>\n" + std::string(70000, 'x') +
                   "\n#include \"d.h\""),
              (found_t{"<c.h>", "\"d.h\""}));
  }
}

TEST_F(CppReaderTest, UnopenableFileIsReported) {
  recording_sink_t sink;
  std::string missing = (dir_ / "missing.cpp").string();
  std::string folder = (dir_ / "folder.cpp").string();
  fs::create_directories(folder);
  scoped_diag_capture_t capture;
  EXPECT_EQ(cpp_scan_file(missing.c_str(), sink), excp_cannot_open);
  EXPECT_EQ(cpp_scan_file(folder.c_str(), sink), excp_cannot_open);
  EXPECT_EQ(std::string(capture.text()), "cannot open file: " + missing +
                                             ": No such file or directory\n" +
                                             "cannot open file: " + folder + ": Is a directory\n");
  EXPECT_TRUE(sink.found.empty());
}

}  // namespace
}  // namespace zelkc
