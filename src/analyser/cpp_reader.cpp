// The include analyser's scanner: the reading rules (significant characters across lines and
// within a line, skipping the rest of a line, comments) and the directive reader. excp_t is
// thrown only here and always caught before cpp_scan_file returns.
#include "analyser/cpp_reader.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/diag.h"
#include "platform/platform.h"

namespace zelkc {

// Not value-initialised: every byte read has been filled by fread first.
cpp_reader_t::cpp_reader_t(FILE* stream)
    : stream_(stream),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      data_(buffer_.get()) {}

// Everything is in from the start: the first refill finds the end.
cpp_reader_t::cpp_reader_t(const char* bytes, uint32_t count)
    : stream_(nullptr), data_(bytes), count_(count), ended_(true) {}

int cpp_reader_t::start() {
  if (stream_ == nullptr) return 0;
  errno = 0;
  size_t got = std::fread(buffer_.get(), 1, buffer_size, stream_);
  int error = errno;
  count_ = to_u32(got);
  position_ = 0;
  ended_ = got == 0;
  return got == 0 && std::ferror(stream_) != 0 ? error : 0;
}

bool cpp_reader_t::refill() {
  if (ended_) return false;
  size_t got = std::feof(stream_) != 0 ? 0 : std::fread(buffer_.get(), 1, buffer_size, stream_);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  count_ = to_u32(got);
  position_ = 0;
  return true;
}

namespace {

// isspace of the "C" locale (zelkc never sets another), without a call per byte.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class scanner_t {
 public:
  scanner_t(cpp_reader_t& reader, cpp_include_sink_t& sink) : in_(reader), sink_(sink) {}

  // Runs to the end of the file.
  void scan() {
    for (;;) {
      int c = next_significant();
      if (c == end) return;
      if (c == '#') {
        read_directive();
      } else {
        skip_line();
      }
    }
  }

 private:
  static constexpr int end = cpp_reader_t::end;

  // After "//": up to and including the line end.
  void skip_line_comment() {
    for (int c = in_.get(); c != '\n' && c != end; c = in_.get()) {
    }
  }

  // After "/*": up to and including the closing "*/" (or the end of the file). True when a
  // line end lay inside.
  bool skip_block_comment() {
    bool passed_line_end = false;
    for (;;) {
      int c = in_.get();
      if (c == end) return passed_line_end;
      if (c == '\n') passed_line_end = true;
      if (c == '*') {
        // The character after a star is read again, so "**/" still closes the comment.
        int next = in_.get();
        if (next == '/' || next == end) return passed_line_end;
        in_.unget();
      }
    }
  }

  // Skips white space, line ends and comments; end at the end of the file.
  int next_significant() {
    for (;;) {
      int c = in_.get();
      if (c == end) return end;
      if (is_space(c)) continue;
      if (c != '/') return c;
      int next = in_.get();
      if (next == '/') {
        skip_line_comment();
      } else if (next == '*') {
        skip_block_comment();
      } else {
        if (next != end) in_.unget();
        return '/';
      }
    }
  }

  // As next_significant, but a directive may not pass a line end: that throws
  // excp_line_ended, after the comment that held it when there was one. The end of the file
  // throws excp_end_of_file.
  int next_in_line() {
    for (;;) {
      int c = in_.get();
      if (c == end) throw excp_t{excp_end_of_file};
      if (c == '\n') throw excp_t{excp_line_ended};
      if (is_space(c)) continue;
      if (c != '/') return c;
      int next = in_.get();
      if (next == '/') {
        skip_line_comment();
        throw excp_t{excp_line_ended};
      }
      if (next == '*') {
        if (skip_block_comment()) throw excp_t{excp_line_ended};
        continue;
      }
      if (next != end) in_.unget();
      return '/';
    }
  }

  // Up to and including the next line end that no block comment hides (or the end of the
  // file).
  void skip_line() {
    for (;;) {
      int c = in_.get();
      if (c == '\n' || c == end) return;
      if (c != '/') continue;
      int next = in_.get();
      if (next == '/') {
        skip_line_comment();
        return;
      }
      if (next == '*') {
        skip_block_comment();
      } else if (next != end) {
        in_.unget();
      }
    }
  }

  // After the '#'. Anything that is not a complete include ends the directive quietly; the
  // end of the file inside it goes on up.
  void read_directive() {
    try {
      static constexpr char keyword[] = "include";
      for (int i = 0; i < 7; ++i) {
        // Most directives of a header (guards, defines) are no include: they end here, as a
        // thrown code 1 would, without the cost of a throw.
        if (next_in_line() != keyword[i]) {
          skip_line();
          return;
        }
      }
      int form = next_in_line();
      if (form == '<' || form == '"') {
        int close = form == '<' ? '>' : '"';
        name_.clear();
        for (int c = next_in_line(); c != close; c = next_in_line()) {
          name_.append(static_cast<char>(c));
        }
        if (name_.empty()) throw excp_t{excp_empty_name};
        sink_.on_include(form == '<', name_.view());
      }
      skip_line();
    } catch (const excp_t& e) {
      // A line end already passed leaves nothing to skip, nor does the end of the file.
      if (e.code == excp_end_of_file) throw;
      if (e.code != excp_line_ended) skip_line();
    }
  }

  cpp_reader_t& in_;
  cpp_include_sink_t& sink_;
  string_t name_;
};

}  // namespace

namespace {

void scan_reader(cpp_reader_t& reader, cpp_include_sink_t& sink) {
  try {
    scanner_t(reader, sink).scan();
  } catch (const excp_t&) {
    // The end of the file inside a directive ends the scan like any other end.
  }
}

}  // namespace

void cpp_scan_bytes(const char* bytes, uint32_t count, cpp_include_sink_t& sink) {
  cpp_reader_t reader(bytes, count);
  scan_reader(reader, sink);
}

void cpp_report_cannot_open(const char* path, int error) {
  diag("cannot open file: %s: %s\n", path, std::strerror(error));
}

int cpp_read_and_scan(const char* path, cpp_include_sink_t& sink, file_info_t& info) {
  {
    std::string bytes;
    bool whole = false;
    int error = platform().read_file(path, whole_read_limit, bytes, whole, info);
    if (error != 0) return error;
    if (whole) {
      cpp_scan_bytes(bytes.data(), to_u32(bytes.size()), sink);
      return 0;
    }
  }
  struct closer_t {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  FILE* opened = nullptr;
  if (int error = open_input_file(path, opened); error != 0) return error;
  std::unique_ptr<FILE, closer_t> stream(opened);
  // The reader has its own block buffer: unbuffered, fread fills it straight from the file.
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  cpp_reader_t reader(stream.get());
  // fopen accepts a directory on POSIX; only reading it fails. Other read errors count as the
  // end of the file.
  if (reader.start() == EISDIR) return EISDIR;
  scan_reader(reader, sink);
  return 0;
}

int32_t cpp_scan_file(const char* path, cpp_include_sink_t& sink) {
  file_info_t info;
  int error = cpp_read_and_scan(path, sink, info);
  if (error == 0) return 0;
  cpp_report_cannot_open(path, error);
  return excp_cannot_open;
}

}  // namespace zelkc
