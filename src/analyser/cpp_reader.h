// The include analyser's scanner: cpp_reader_t (block-buffered input with one character of
// push-back) and the scan of one file for #include lines. Resolving the names found is the
// caller's (cpp_analyser.cpp); no exception leaves this unit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/string.h"
#include "platform/platform.h"

namespace zelkc {

// The analyser's internal exception, thrown by value and caught by reference, never beyond
// cpp_reader.cpp.
struct excp_t {
  int32_t code;
};
constexpr int32_t excp_empty_name = 2;  // an include directive with an empty file name
constexpr int32_t excp_line_ended = 3;  // the line ended inside a directive
constexpr int32_t excp_end_of_file = 4;
constexpr int32_t excp_cannot_open = 5;  // a file to be analysed cannot be opened

class cpp_reader_t {
 public:
  static constexpr uint32_t buffer_size = 65536;
  // What get() returns once the stream has nothing more (a read error counts as the end);
  // it keeps returning it. Every file ends this way, so the end is a value, not a throw.
  static constexpr int end = -1;

  // Borrows the stream; the caller closes it. Reads blocks of block_size bytes (tests give
  // tiny ones, so that every reading rule meets a block boundary).
  explicit cpp_reader_t(FILE* stream, uint32_t block_size = buffer_size);
  // Reads the bytes of a file already in memory (borrowed; they outlive the reader).
  cpp_reader_t(const char* bytes, uint32_t count);
  cpp_reader_t(const cpp_reader_t&) = delete;
  cpp_reader_t& operator=(const cpp_reader_t&) = delete;

  // Reads the first block ahead of the scan: 0, or the errno of a failed read (EISDIR for a
  // directory, which fopen accepts on POSIX). An empty file is not an error.
  int start();

  // The next byte, or end.
  int get() {
    if (position_ == count_ && !refill()) return end;
    return static_cast<unsigned char>(data_[position_++]);
  }
  // Steps back over the byte just read (never over end).
  void unget() { --position_; }
  // The bytes of the current block not read yet, for a loop that passes over plain bytes
  // without a call per byte; skip(n) reads n of them (unget then steps back over the last).
  const unsigned char* ahead() const {
    return reinterpret_cast<const unsigned char*>(data_) + position_;
  }
  uint32_t ahead_count() const { return count_ - position_; }
  void skip(uint32_t n) { position_ += n; }

 private:
  bool refill();

  FILE* stream_;  // null when reading from memory
  uint32_t block_size_ = 0;
  std::unique_ptr<char[]> buffer_;  // the stream's block buffer
  const char* data_;                // what get() reads: buffer_ or the borrowed bytes
  uint32_t count_ = 0;
  uint32_t position_ = 0;
  bool ended_ = false;
};

// Receives each include name as it is found, in file order.
class cpp_include_sink_t {
 public:
  virtual ~cpp_include_sink_t() = default;
  // angle: written as <name>, else as "name". Must not throw.
  virtual void on_include(bool angle, std::string_view name) = 0;
};

// Prints "cannot open file: <path>: <error text>", the analyser's message for a file it must
// scan and cannot open or read.
void cpp_report_cannot_open(const char* path, int error);

// Scans the file for include lines and hands their names to the sink. Returns 0, or
// excp_cannot_open after cpp_report_cannot_open when the file cannot be opened or is not a
// regular file. A file of at most whole_read_limit bytes is read in one piece through
// platform(), a larger one (or one that cannot be read whole) block by block.
[[nodiscard]] int32_t cpp_scan_file(const char* path, cpp_include_sink_t& sink);
constexpr uint64_t whole_read_limit = 1u << 20;

// The same scan without the message: 0, or the errno of the failure to open or read. On 0,
// info is what a stat of the name answered when it was opened. Callable from several threads.
[[nodiscard]] int cpp_read_and_scan(const char* path, cpp_include_sink_t& sink, file_info_t& info);
// The same with the caller's buffer for the file's bytes, reused from one file to the next.
[[nodiscard]] int cpp_read_and_scan(const char* path, cpp_include_sink_t& sink, file_info_t& info,
                                    std::string& buffer);

// The same scan over a file's bytes already read.
void cpp_scan_bytes(const char* bytes, uint32_t count, cpp_include_sink_t& sink);
// The same scan over an open stream, block by block, as a large file is scanned; read errors
// count as the end.
void cpp_scan_stream(FILE* stream, cpp_include_sink_t& sink,
                     uint32_t block_size = cpp_reader_t::buffer_size);

}  // namespace zelkc
