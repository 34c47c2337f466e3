// Tests of the io_ built-ins: descriptors and their numbering, open/create modes, the error
// texts and messages, write failures, and io_reset completing files left open.
#include "builtins/io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "builtins/builtin_test_util.h"
#include "builtins/families.h"
#include "core/diag.h"
#include "core/test_files.h"
#include "engine/expr_nodes.h"
#include "platform/platform.h"

namespace zelkc {
namespace {

// Calls a handler with string arguments and returns its text result.
std::string call(builtin_handler_t handler, std::initializer_list<std::string> args) {
  // The argument nodes are created here and deleted below, once the handler has returned.
  builtin_args_t nodes;
  for (const std::string& a : args) nodes.append(new string_node_t(string_t(a)));
  // Filled beforehand so that a handler which forgets to set its result shows up as "stale"
  // instead of passing for the empty success answer.
  string_t text("stale");
  builtin_result_t result = builtin_result_t::for_text(text);
  (void)handler(test::current_run(), nodes, result);
  for (expr_node_t* n : nodes) delete n;
  return text.c_str();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as the empty
// text.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// caller goes on.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Skips the 8 characters of "io_file:", so "io_file:12" gives 12.
int number_of(const std::string& descriptor) {
  EXPECT_EQ(descriptor.rfind("io_file:", 0), 0u) << descriptor;
  return std::atoi(descriptor.c_str() + 8);
}

// The tests work on the run that test::current_run() returns, and closing its files does not reset
// the descriptor counter. Tests therefore compare numbers with an earlier descriptor instead of
// expecting fixed ones.
class IoTest : public ::testing::Test {
 protected:
  // The files are complete and closed before the directory goes.
  void TearDown() override { test::current_run().io_files.close_all(); }
  std::string path(const char* name) const { return (dir_.path() / name).string(); }

  test::temp_dir_t dir_{"zelkc_io_"};
};

// With n for the first file, the second gets n + 1. Closing the first frees no number and the two
// failed opens take none, so the next success is n + 2.
TEST_F(IoTest, DescriptorsAreNeverHandedOutTwice) {
  scoped_diag_capture_t capture;
  std::string first = call(io_file_create, {path("a")});
  int n = number_of(first);
  EXPECT_GT(n, 0);
  EXPECT_EQ(call(io_file_open, {path("b")}), "io_file:" + std::to_string(n + 1));
  EXPECT_EQ(call(io_file_close, {first}), "");
  // Neither mode creates missing directories, so both calls fail inside fopen.
  EXPECT_EQ(call(io_file_open, {path("no/such/dir")}), "");
  EXPECT_EQ(call(io_file_create, {path("no/such/dir")}), "");
  // The same name twice gives two independent streams.
  EXPECT_EQ(call(io_file_open, {path("b")}), "io_file:" + std::to_string(n + 2));
  // The two streams on "b" remain; "a" was closed and the failed opens left no record.
  EXPECT_EQ(test::current_run().io_files.count(), 2u);
  EXPECT_EQ(std::string(capture.text()), "io_file_open: cannot open file '" + path("no/such/dir") +
                                             "': No such file or directory\n"
                                             "io_file_create: cannot create file '" +
                                             path("no/such/dir") +
                                             "': No such file or directory\n");
}

TEST_F(IoTest, OpenAppendsAndCreateTruncates) {
  write_file(path("old"), "old\n");
  write_file(path("trunc"), "gone");
  std::string d1 = call(io_file_open, {path("old")});
  std::string d2 = call(io_file_create, {path("trunc")});
  std::string d3 = call(io_file_open, {path("fresh")});
  // Read before anything is printed, which shows that the open itself emptied the file.
  EXPECT_EQ(read_file(path("trunc")), "");
  EXPECT_EQ(read_file(path("fresh")), "");
  EXPECT_EQ(call(io_print_file, {d1, "new"}), "");
  EXPECT_EQ(call(io_print_file, {d1, "er"}), "");
  EXPECT_EQ(call(io_print_file, {d2, "x"}), "");
  // Closing comes before the final reads, since the printed text may still sit in the stdio
  // buffers.
  for (const std::string& d : {d1, d2, d3}) EXPECT_EQ(call(io_file_close, {d}), "");
  EXPECT_EQ(read_file(path("old")), "old\nnewer");
  EXPECT_EQ(read_file(path("trunc")), "x");
  EXPECT_EQ(read_file(path("fresh")), "");
}

// Writes reach files outside platform(), so each output call starts a new file-system
// generation itself: answers about files learnt before it no longer stand.
TEST_F(IoTest, EveryOutputCallStartsANewFileSystemGeneration) {
  std::string d;
  // The order of the cases matters, because they share d: create sets it, print and close use it,
  // and open leaves a file for the reset to close. The last two print an empty text, so the call
  // itself must start the generation, whatever it writes.
  const struct {
    const char* call;
    std::function<void()> act;
  } cases[] = {
      {"create", [&] { d = call(io_file_create, {path("a")}); }},
      {"print to a file",
       [&] {
         (void)call(io_print_file, {d, "x"});
       }},
      {"close", [&] { (void)call(io_file_close, {d}); }},
      {"open", [&] { d = call(io_file_open, {path("a")}); }},
      {"reset", [] { test::current_run().io_files.close_all(); }},
      {"print", [] { (void)call(io_print, {""}); }},
      {"print to stderr",
       [] {
         scoped_diag_capture_t capture;
         (void)call(io_print_err, {""});
       }},
  };
  for (const auto& c : cases) {
    uint64_t before = fs_generation();
    c.act();
    // Only a change is required, not a step of one, so a call may start more than one generation.
    EXPECT_NE(fs_generation(), before) << c.call;
  }
}

TEST_F(IoTest, UnknownDescriptorsAreReported) {
  std::string d = call(io_file_create, {path("a")});
  // From here on d is well formed but names no open file, the first kind of unknown descriptor
  // tried below.
  EXPECT_EQ(call(io_file_close, {d}), "");
  // Matched as whole texts only.
  std::string padded = d + " ";
  std::string upper = "IO_FILE:" + d.substr(8);
  // Starts after the successful calls, so it holds just the messages of the four failing ones, in
  // call order.
  scoped_diag_capture_t capture;
  EXPECT_EQ(call(io_file_close, {d}), "invalid file descriptor");
  EXPECT_EQ(call(io_print_file, {"", "text"}), "invalid file descriptor");
  EXPECT_EQ(call(io_print_file, {padded, "text"}), "invalid file descriptor");
  EXPECT_EQ(call(io_file_close, {upper}), "invalid file descriptor");
  EXPECT_EQ(std::string(capture.text()), "io_file_close: invalid file descriptor: '" + d +
                                             "'\n"
                                             "io_print: invalid file descriptor: ''\n"
                                             "io_print: invalid file descriptor: '" +
                                             padded +
                                             "'\n"
                                             "io_file_close: invalid file descriptor: '" +
                                             upper + "'\n");
}

TEST_F(IoTest, PrintsToTheStandardStreamsWithoutLineEnds) {
  // Google Test redirects stdout until GetCapturedStdout, which returns all that was written in
  // between.
  testing::internal::CaptureStdout();
  EXPECT_EQ(call(io_print, {"abc"}), "");
  EXPECT_EQ(call(io_print, {"def"}), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcdef");
  scoped_diag_capture_t capture;
  // The "%s" must come out as it stands, which proves that script text is not used as a format.
  EXPECT_EQ(call(io_print_err, {"e%s1"}), "");
  EXPECT_EQ(call(io_print_err, {"2\n"}), "");
  EXPECT_STREQ(capture.text(), "e%s12\n");
}

TEST_F(IoTest, ResetCompletesFilesLeftOpen) {
  // Two sizes for two paths: 100000 bytes overflow the stdio buffer, so part goes out during the
  // print, while "tail" can wait in the buffer until close_all.
  std::string big(100000, 'z');
  std::string d1 = call(io_file_create, {path("a")});
  std::string d2 = call(io_file_create, {path("b")});
  EXPECT_EQ(call(io_print_file, {d1, big}), "");
  EXPECT_EQ(call(io_print_file, {d2, "tail"}), "");
  test::current_run().io_files.close_all();
  EXPECT_EQ(test::current_run().io_files.count(), 0u);
  EXPECT_EQ(read_file(path("a")), big);
  EXPECT_EQ(read_file(path("b")), "tail");
  // The counter goes on after a reset.
  std::string d3 = call(io_file_create, {path("c")});
  // The number follows d2 although the table was emptied, so a descriptor kept from before the
  // reset cannot name a new file.
  EXPECT_EQ(number_of(d3), number_of(d2) + 1);
}

TEST_F(IoTest, FailedWritesAreReportedInTheResult) {
  // On Linux this device opens normally, but writes to it fail with ENOSPC, "No space left on
  // device".
  std::string d = call(io_file_open, {"/dev/full"});
  // Stops the test where the device cannot be opened, as the calls below need a valid descriptor.
  ASSERT_FALSE(d.empty());
  scoped_diag_capture_t capture;
  // Larger than any stdio buffer, so the write reaches the device.
  EXPECT_EQ(call(io_print_file, {d, std::string(100000, 'x')}),
            "io_print: No space left on device");
  // The failure before it must not stick: io_print_file clears the stream's error flag first, and
  // one byte fits the buffer.
  EXPECT_EQ(call(io_print_file, {d, "y"}), "") << "a buffered write fails only when flushed";
  // The buffered "y" is flushed by the close, so its loss shows up here. The record is removed all
  // the same, as the count then proves.
  EXPECT_EQ(call(io_file_close, {d}), "io_file_close: No space left on device");
  EXPECT_EQ(test::current_run().io_files.count(), 0u);
  // Failed writes and closes of a known descriptor are told in the result alone, without a
  // message.
  EXPECT_STREQ(capture.text(), "");
}

// At the end of the run nobody reads a result any more: a file whose text is lost is named in
// a message, and the answer tells the driver; the files that could be written are complete.
TEST_F(IoTest, CloseAllReportsFilesWhoseTextIsLost) {
  // Opened before the good file, so close_all meets the failure first and must still go on to
  // complete the other.
  std::string full = call(io_file_create, {"/dev/full"});
  std::string fine = call(io_file_create, {path("a")});
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(call(io_print_file, {full, "lost"}), "");
  EXPECT_EQ(call(io_print_file, {fine, "kept"}), "");
  {
    // The inner block ends this capture before the next one starts.
    scoped_diag_capture_t capture;
    EXPECT_FALSE(test::current_run().io_files.close_all());
    EXPECT_STREQ(capture.text(),
                 "io_file_close: cannot write file '/dev/full': No space left on device\n");
  }
  EXPECT_EQ(test::current_run().io_files.count(), 0u);
  EXPECT_EQ(read_file(path("a")), "kept");
  (void)call(io_file_create, {path("b")});
  scoped_diag_capture_t capture;
  // The answer covers the files of this call alone; the earlier loss does not carry over.
  EXPECT_TRUE(test::current_run().io_files.close_all());
  EXPECT_TRUE(test::current_run().io_files.close_all()) << "nothing left open";
  EXPECT_STREQ(capture.text(), "");
}

}  // namespace
}  // namespace zelkc
