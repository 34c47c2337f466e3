// Tests of the include scanner's reading rules over real files.
#include "analyser/cpp_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
      // A comment within a line inside the word is read through; one that spans lines splits
      // the word, as a compiler's space does.
      {"#incl/**/ude <a.h>\n#incl/* x\n */ude <b.h>\n#include <c.h>\n", {"<a.h>", "<c.h>"}},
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
      // A comment within the directive is one space, wherever it ends.
      {"#include /* open\n*/ <a.h>\n#include <b.h>\n", {"<a.h>", "<b.h>"}},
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

// What a compiler sees and the scanner once did not: a literal never opens a comment, the
// directive is read with continued lines joined and a comment in it as one space, and "//" in
// an include name is part of the name.
struct rule_case_t {
  const char* text;
  found_t found;
};
// A stream that reads the text, as a file would.
FILE* stream_of(const std::string& text) {
  FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

const rule_case_t compiler_rule_cases[] = {
    // String and character literals, with their escapes.
    {"const char* s = \"src/*.c\";\n#include \"a.h\"\n", {"\"a.h\""}},
    {"\"/*\"\n#include <a.h>\n", {"<a.h>"}},
    {"x = \"\\\"/*\";\n#include <a.h>\n", {"<a.h>"}},
    {"x = \"a\\\\\"; /* c */ #include <no.h>\n#include <a.h>\n", {"<a.h>"}},
    {"c = '\"'; /* x */\n#include <a.h>\n", {"<a.h>"}},
    {"c = '\\''; d = \"/*\";\n#include <a.h>\n", {"<a.h>"}},
    {"c = u8\"/*\"; d = L'/'; e = U\"*/\"; f = u'*';\n#include <a.h>\n", {"<a.h>"}},
    // "//" in a literal is no comment either, so a real one after it counts.
    {"s = \"//\"; /* real\n#include <no.h>\n*/\n#include <a.h>\n", {"<a.h>"}},
    // A line end without a backslash ends an unclosed literal; with one, it goes on.
    {"#error don't /* here\n#include <a.h>\n", {"<a.h>"}},
    {"s = \"abc\\\n/*def\";\n#include <a.h>\n", {"<a.h>"}},
    {"s = \"abc\\\r\n/*def\";\r\n#include <a.h>\r\n", {"<a.h>"}},
    {"s = \"never closed /*\n#include <a.h>\n", {"<a.h>"}},
    // A quote inside a number separates digits.
    {"int x = 1'000; /* a\n#include <no.h>\n*/\n#include <a.h>\n", {"<a.h>"}},
    {"int x = 0x1'F'; y = 1.5'0; /* a\n#include <no.h>\n*/\n#include <a.h>\n", {"<a.h>"}},
    // Raw strings run to their own end, over quotes, comment marks and line ends.
    {"s = R\"(a\"b/*c)\";\n#include <a.h>\n", {"<a.h>"}},
    {"s = BR\"(a\"/*)\";\n#include <a.h>\n", {}},
    {"s = R\"x(\n#include <no.h>\n)\" /* )x\";\n#include <a.h>\n", {"<a.h>"}},
    {"s = LR\"(/*)\"; t = u8R\"-(/*)-\"; u = uR\"(\"\")\"; v = UR\"((/*))\";\n#include <a.h>\n",
     {"<a.h>"}},
    {"s = R\"ab(x)a)ab)\"/*)ab\";\n#include <a.h>\n", {"<a.h>"}},
    {"s = R\"ab)ab)\"/*)ab\";\n#include <no.h>\n", {}},
    {"s = R\"ab cd /*\";\n#include <a.h>\n", {"<a.h>"}},
    {"s = R\"ab\n#include <a.h>\n", {"<a.h>"}},
    {"s = R\"(never closed\n#include <no.h>\n", {}},
    // Continued lines are joined inside the directive.
    {"#include \\\n\"c.h\"\n", {"\"c.h\""}},
    {"#inc\\\nlude <a.h>\n#\\\ninclude <b.h>\n", {"<a.h>", "<b.h>"}},
    {"#include \\  \r\n<a.h>\r\n", {"<a.h>"}},
    {"#include <a\\\n.h>\n#include <sub\\dir.h>\n", {"<a.h>", "<sub\\dir.h>"}},
    {"#include \\\n\n#include <b.h>\n", {"<b.h>"}},
    // A comment in the directive is one space, wherever it ends.
    {"# /* c\n */ include <a.h>\n", {"<a.h>"}},
    {"#include /* c\n */ \"a.h\" /* d\n#include <no.h> */ #include <no2.h>\n#include <b.h>\n",
     {"\"a.h\"", "<b.h>"}},
    // "//" in a name is part of the name.
    {"#include \"sub//b.h\"\n#include <sub//c.h>\n", {"\"sub//b.h\"", "<sub//c.h>"}},
    {"#include \"a.h// never closed\n#include <b.h>\n", {"<b.h>"}},
};

TEST_F(CppReaderTest, SeesWhatACompilerSees) {
  for (const rule_case_t& c : compiler_rule_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scan(c.text), c.found);
  }
}

// The whole-buffer scan and the block-by-block one follow the same rules, also where a block
// ends inside a literal, an escape, a raw string's delimiter or a continued line.
TEST_F(CppReaderTest, BlockByBlockScanFindsWhatTheWholeBufferScanFinds) {
  for (const rule_case_t& c : compiler_rule_cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    recording_sink_t whole;
    cpp_scan_bytes(text.data(), static_cast<uint32_t>(text.size()), whole);
    EXPECT_EQ(whole.found, c.found);
    for (uint32_t block : {1u, 2u, 3u, 5u, 8u, 64u}) {
      SCOPED_TRACE(block);
      FILE* stream = stream_of(text);
      ASSERT_NE(stream, nullptr);
      recording_sink_t blocks;
      cpp_scan_stream(stream, blocks, block);
      std::fclose(stream);
      EXPECT_EQ(blocks.found, whole.found);
    }
  }
}

// The same over random texts made of the characters the rules turn on, in every block size
// up to a few bytes: whatever the text, a block boundary changes nothing.
TEST_F(CppReaderTest, BlockBoundariesChangeNothingInRandomTexts) {
  static const char* const pieces[] = {
      "#include <a.h>\n",
      "#include \"b.h\"\n",
      "#include",
      "#",
      " ",
      "\n",
      "\r\n",
      "\"",
      "'",
      "/",
      "*",
      "\\",
      "\\\n",
      "R\"",
      "u8R\"x(",
      ")x\"",
      "(",
      ")",
      "<",
      ">",
      "a.h",
      "1'0",
      "u8'",
      "L",
      ".",
      "//",
      "/*",
      "*/",
      "x",
  };
  std::mt19937 random(20261224);
  int texts_with_includes = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    for (int n = std::uniform_int_distribution<int>(1, 40)(random); n > 0; --n)
      text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    SCOPED_TRACE(text);
    recording_sink_t whole;
    cpp_scan_bytes(text.data(), static_cast<uint32_t>(text.size()), whole);
    for (uint32_t block : {1u, 2u, 3u, 4u, 7u}) {
      FILE* stream = stream_of(text);
      ASSERT_NE(stream, nullptr);
      recording_sink_t blocks;
      cpp_scan_stream(stream, blocks, block);
      std::fclose(stream);
      ASSERT_EQ(blocks.found, whole.found) << "block size " << block;
    }
    texts_with_includes += whole.found.empty() ? 0 : 1;
  }
  // The texts are worth comparing only if many of them hold includes the rules let through.
  EXPECT_GT(texts_with_includes, 150);
}

// A name that stands whole in the block is taken in place, any other character by character:
// wherever a block ends, in the word include or in the name, next to a slash that may open a
// comment, the two ways find the same names.
TEST_F(CppReaderTest, NamesReadInPlaceOrByCharacterAgreeAtEveryBlockEnd) {
  const rule_case_t cases[] = {
      {"#include <sub/dir/a.h>\n#include \"b.h\"\n", {"<sub/dir/a.h>", "\"b.h\""}},
      {"#include <a/*x*/b.h>\n#include <c/>\n#include <d//e.h>\n", {"<ab.h>", "<c/>", "<d//e.h>"}},
      {"#include <a b.h>\n#include \"c\\\nd.h\"\n#include <e\\f.h>\n",
       {"<ab.h>", "\"cd.h\"", "<e\\f.h>"}},
      {"#include <>\n#include <a.h\n#include \"\"\n#include <b/", {}},
      {"#include<a.h>\n#includex <b.h>\n#includ <c.h>\n#  include <d.h>\n", {"<a.h>", "<d.h>"}},
  };
  for (const rule_case_t& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    recording_sink_t whole;
    cpp_scan_bytes(text.data(), static_cast<uint32_t>(text.size()), whole);
    EXPECT_EQ(whole.found, c.found);
    for (uint32_t block = 1; block <= text.size(); ++block) {
      FILE* stream = stream_of(text);
      ASSERT_NE(stream, nullptr);
      recording_sink_t blocks;
      cpp_scan_stream(stream, blocks, block);
      std::fclose(stream);
      ASSERT_EQ(blocks.found, c.found) << "block size " << block;
    }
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
