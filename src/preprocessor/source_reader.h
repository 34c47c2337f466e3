// source_reader_t: one script source file read through a 10240-byte buffer, byte by byte,
// with carriage returns dropped and lines counted. Used by pp_lexer_t.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/string.h"

namespace zelkc {

constexpr uint32_t source_buffer_size = 10240;

class source_reader_t {
 public:
  source_reader_t() = default;
  ~source_reader_t();
  source_reader_t(const source_reader_t&) = delete;
  source_reader_t& operator=(const source_reader_t&) = delete;

  // 0, or the errno code of the failure (nothing printed). Only a regular file is read: a
  // directory fails with EISDIR, any other kind with not_regular_file_error (platform.h).
  [[nodiscard]] int open(const char* file_name);

  // The next byte (0..255) with carriage returns dropped, or -1 at the end of the file.
  int read();
  // Steps back over the byte just read (uncounting a line feed); no effect at position 0.
  void unread();

  const string_t& file_name() const { return file_name_; }
  uint32_t line() const { return line_; }

 private:
  FILE* stream_ = nullptr;
  unsigned char buffer_[source_buffer_size] = {};
  string_t file_name_;
  uint32_t count_ = 0;
  uint32_t position_ = 0;
  uint32_t line_ = 1;
  bool at_end_ = false;
};

}  // namespace zelkc
