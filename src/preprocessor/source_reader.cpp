// source_reader_t: buffered raw reading of a source file.
#include "preprocessor/source_reader.h"

#include <cerrno>

#include "platform/platform.h"

namespace zelkc {

source_reader_t::~source_reader_t() {
  if (stream_ != nullptr) std::fclose(stream_);
}

int source_reader_t::open(const char* file_name) {
  file_name_.assign(file_name);
  if (int error = open_input_file(file_name, stream_); error != 0) return error;
  // Fill the buffer now, so that a name that cannot be read fails here, like a name that
  // cannot be opened, instead of reading as an empty file.
  errno = 0;
  count_ = static_cast<uint32_t>(std::fread(buffer_, 1, source_buffer_size, stream_));
  if (count_ == 0 && std::ferror(stream_)) {
    int code = errno != 0 ? errno : EIO;
    std::fclose(stream_);
    stream_ = nullptr;
    return code;
  }
  if (count_ == 0) at_end_ = true;
  return 0;
}

int source_reader_t::read() {
  for (;;) {
    if (position_ >= count_) {
      position_ = 0;
      if (at_end_ || stream_ == nullptr) {
        count_ = 0;
        return -1;
      }
      count_ = static_cast<uint32_t>(std::fread(buffer_, 1, source_buffer_size, stream_));
      if (count_ == 0) {
        at_end_ = true;
        return -1;
      }
    }
    unsigned char c = buffer_[position_++];
    if (c == '\n') ++line_;
    if (c != '\r') return c;
  }
}

void source_reader_t::unread() {
  if (position_ == 0) return;
  --position_;
  if (buffer_[position_] == '\n') --line_;
}

}  // namespace zelkc
