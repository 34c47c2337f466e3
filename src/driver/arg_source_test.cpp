// Tests of the option sources and the tokenizer.
#include "driver/arg_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/diag.h"

namespace zelkc {
namespace {

using namespace std::string_literals;

// Reads option sources word by word and checks the words, the code that ended the reading and the
// messages printed. Most tests go through read_all, which calls next_word until it returns null
// while diag output is captured. The tokenizer is tried on plain texts first, then on response
// files that the ResponseFile fixture writes into a temporary folder and removes after each test.
// Push-back is checked by calling next_word directly.
struct words_t {
  std::vector<std::string> words;
  int32_t code = 0;  // the code that ended the reading
  std::string messages;
};

// An error ends the reading just as arg_end does, and the words before it are kept: for ok ab"c
// the result is "ok" with arg_quote_in_word. The source stays with the caller, who can go on using
// it.
words_t read_all(arg_source_t& source) {
  words_t r;
  scoped_diag_capture_t capture;
  for (;;) {
    const char* w = source.next_word(r.code);
    if (w == nullptr) break;
    // Copied at once, because the returned word is valid only until the next call.
    r.words.emplace_back(w);
  }
  r.messages = capture.text();
  return r;
}

TEST(Tokenizer, SplitsTextIntoWords) {
  using v = std::vector<std::string>;
  struct case_t {
    const char* text;
    v words;
    int32_t code;
    const char* messages;
  };
  // A closing quote ends its word at once, so "a b"c gives two words. Blanks are skipped while the
  // word is still empty, even inside quotes; that is why "   ab" gives ab and a pair of quotes
  // around blanks counts as empty. A backslash stays in the word unless a quote, a backslash or a
  // newline follows, which leaves C:\inc whole.
  const case_t cases[] = {
      {"-d \"X=a b\" -i C:\\inc", v{"-d", "X=a b", "-i", "C:\\inc"}, arg_end, ""},
      {"  \t\n ", v{}, arg_end, ""},
      {"", v{}, arg_end, ""},
      {"a\\\"b", v{"a\"b"}, arg_end, ""},
      {"a\\\\b", v{"a\\b"}, arg_end, ""},
      {"ab\\\ncd", v{"abcd"}, arg_end, ""},
      {"\"   ab\"", v{"ab"}, arg_end, ""},
      {"\"a b\"c d", v{"a b", "c", "d"}, arg_end, ""},
      {"one \"open to the end", v{"one", "open to the end"}, arg_end, ""},
      {"x\r\ny\r", v{"x", "y"}, arg_end, ""},
      {"ok ab\"c", v{"ok"}, arg_quote_in_word, "symbol '\"' cannot appears in word\n"},
      {"\"\"", v{}, arg_empty_quotes, "string cannot be empty\n"},
      {"\"  \"", v{}, arg_empty_quotes, "string cannot be empty\n"},
      {"\"a\nb\"", v{}, arg_newline_in_quotes, "string cannot be continued on next line\n"},
      {"ab\\", v{}, arg_backslash_at_end, "there isn't any symbol after back slash ('\\')\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    text_source_t source(c.text);
    words_t r = read_all(source);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.messages, c.messages);
  }
}

TEST(Tokenizer, PushedBackWordComesAgain) {
  text_source_t source("first second");
  int32_t code = 0;
  EXPECT_STREQ(source.next_word(code), "first");
  // push_back only sets a flag; the next call returns the stored word without moving the cursor,
  // so "second" is still to come.
  source.push_back();
  EXPECT_STREQ(source.next_word(code), "first");
  EXPECT_STREQ(source.next_word(code), "second");
}

TEST(ArgvSource, GivesArgumentsUntokenizedAfterProgramName) {
  // The count of 4 includes the program name, which is skipped because the index starts at 1. An
  // empty argument is a word here, while the tokenizer refuses empty quotes.
  const char* argv[] = {"zelkc", "a \"b\"", "", "@x"};
  argv_source_t source(4, argv);
  words_t r = read_all(source);
  EXPECT_EQ(r.words, (std::vector<std::string>{"a \"b\"", "", "@x"}));
  EXPECT_EQ(r.code, arg_end);
  // Reaching the end does not advance the index, so it steps from 4 back to 3 and the last
  // argument comes again.
  source.push_back();
  int32_t code = 0;
  EXPECT_STREQ(source.next_word(code), "@x");
}

class ResponseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps the tests of this fixture out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("zelkc_rsp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const char* name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // Binary mode keeps CR LF and 0x1A as given. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(ResponseFile, CrLfAndNulBytesReadLikeLf) {
  std::string lf = write("lf.rsp", "-d \"X=a b\"\n-i inc\\\nlude\n");
  // The s suffix keeps the NUL and what follows it; a plain literal would end at "lu". next_char
  // drops the CR, so the tokenizer sees the backslash directly before the newline and joins inc
  // and lude.
  std::string crlf = write("crlf.rsp", "-d \"X=a b\"\r\n-i inc\\\r\nlu\0de\r\n"s);
  response_file_source_t a(lf.c_str()), b(crlf.c_str());
  words_t ra = read_all(a), rb = read_all(b);
  EXPECT_EQ(ra.words, (std::vector<std::string>{"-d", "X=a b", "-i", "include"}));
  EXPECT_EQ(rb.words, ra.words);
  EXPECT_EQ(rb.code, arg_end);
}

// The file is read in binary: a text-mode read would end at the 0x1A byte on Windows.
TEST_F(ResponseFile, ControlZByteIsAnOrdinaryByte) {
  std::string path = write("z.rsp", "-d X\r\n\x1a\r\n-d Y\r\n");
  response_file_source_t source(path.c_str());
  words_t r = read_all(source);
  EXPECT_EQ(r.words, (std::vector<std::string>{"-d", "X", "\x1a", "-d", "Y"}));
  EXPECT_EQ(r.code, arg_end);
}

TEST_F(ResponseFile, WordsSpanTheReadBuffer) {
  // The file has 5004 bytes and the read buffer 2048, so this word crosses two refills, at bytes
  // 2048 and 4096.
  std::string longword(5000, 'w');
  std::string path = write("long.rsp", "x " + longword + " y");
  response_file_source_t source(path.c_str());
  words_t r = read_all(source);
  EXPECT_EQ(r.words, (std::vector<std::string>{"x", longword, "y"}));
}

TEST_F(ResponseFile, MissingFileAndDirectoryAreUnreadable) {
  struct case_t {
    std::string path;
    int error;
  };
  // Both cases end with the same code, so only the saved errno tells the caller which mistake was
  // made.
  const case_t cases[] = {{(dir_ / "missing.rsp").string(), ENOENT}, {dir_.string(), EISDIR}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.path);
    response_file_source_t source(c.path.c_str());
    words_t r = read_all(source);
    EXPECT_TRUE(r.words.empty());
    EXPECT_EQ(r.code, arg_unreadable);
    EXPECT_EQ(source.saved_errno(), c.error);
    // The source prints nothing itself; apply_response_file words the message from saved_errno.
    EXPECT_EQ(r.messages, "");
  }
}

TEST_F(ResponseFile, EmptyFileEndsAtOnce) {
  // A read of zero bytes without a stream error is a normal end, so an empty response file is
  // accepted.
  std::string path = write("empty.rsp", "");
  response_file_source_t source(path.c_str());
  words_t r = read_all(source);
  EXPECT_TRUE(r.words.empty());
  EXPECT_EQ(r.code, arg_end);
}

}  // namespace
}  // namespace zelkc
