// The include analyser's scanner: the reading rules (significant characters across lines and
// within a line, skipping the rest of a line, comments) and the directive reader. excp_t is
// thrown only here and always caught before cpp_scan_file returns.
#include "builtins/cpp_reader.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/alloc.h"
#include "core/diag.h"
#include "platform/platform.h"

namespace zelkc {

cpp_reader_t::cpp_reader_t(FILE* stream)
    : stream_(stream), buffer_(std::make_unique<char[]>(buffer_size)) {}

void cpp_reader_t::refill() {
  size_t got = std::feof(stream_) != 0 ? 0 : std::fread(buffer_.get(), 1, buffer_size, stream_);
  if (got == 0) throw excp_t{excp_end_of_file};
  count_ = to_u32(got);
  position_ = 0;
}

namespace {

bool is_space(int c) { return std::isspace(c) != 0; }

class scanner_t {
 public:
  scanner_t(cpp_reader_t& reader, cpp_include_sink_t& sink) : in_(reader), sink_(sink) {}

  // Ends when the file does (excp_end_of_file escapes from here only).
  void scan() {
    for (;;) {
      if (next_significant() == '#') {
        read_directive();
      } else {
        skip_line();
      }
    }
  }

 private:
  // After "//": up to and including the line end.
  void skip_line_comment() {
    while (in_.get() != '\n') {
    }
  }

  // After "/*": up to and including the closing "*/". True when a line end lay inside.
  bool skip_block_comment() {
    bool passed_line_end = false;
    for (;;) {
      int c = in_.get();
      if (c == '\n') passed_line_end = true;
      if (c == '*') {
        // The character after a star is read again, so "**/" still closes the comment.
        if (in_.get() == '/') return passed_line_end;
        in_.unget();
      }
    }
  }

  // Skips white space, line ends and comments.
  int next_significant() {
    for (;;) {
      int c = in_.get();
      if (is_space(c)) continue;
      if (c != '/') return c;
      int next = in_.get();
      if (next == '/') {
        skip_line_comment();
      } else if (next == '*') {
        skip_block_comment();
      } else {
        in_.unget();
        return '/';
      }
    }
  }

  // As next_significant, but a directive may not pass a line end: that throws
  // excp_line_ended, after the comment that held it when there was one.
  int next_in_line() {
    for (;;) {
      int c = in_.get();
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
      in_.unget();
      return '/';
    }
  }

  // Up to and including the next line end that no block comment hides.
  void skip_line() {
    for (;;) {
      int c = in_.get();
      if (c == '\n') return;
      if (c != '/') continue;
      int next = in_.get();
      if (next == '/') {
        skip_line_comment();
        return;
      }
      if (next == '*') {
        skip_block_comment();
      } else {
        in_.unget();
      }
    }
  }

  // After the '#'. Anything that is not a complete include ends the directive quietly;
  // only the end of the file goes on up.
  void read_directive() {
    try {
      static constexpr char keyword[] = "include";
      for (int i = 0; i < 7; ++i) {
        if (next_in_line() != keyword[i]) throw excp_t{excp_not_include};
      }
      int form = next_in_line();
      if (form == '<' || form == '"') {
        int close = form == '<' ? '>' : '"';
        name_.clear();
        for (int c = next_in_line(); c != close; c = next_in_line()) {
          name_.append(static_cast<char>(c));
        }
        if (name_.empty()) throw excp_t{excp_empty_name};
        sink_.on_include(form == '<', name_);
      }
      skip_line();
    } catch (const excp_t& e) {
      // A line end already passed leaves nothing to skip.
      if (e.code != excp_line_ended) skip_line();
      if (e.code == excp_end_of_file) throw;
    }
  }

  cpp_reader_t& in_;
  cpp_include_sink_t& sink_;
  string_t name_;
};

}  // namespace

int32_t cpp_scan_file(const char* path, cpp_include_sink_t& sink) {
  struct closer_t {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, closer_t> stream(std::fopen(path, "r"));
  if (stream == nullptr) {
    diag("cannot open file: %s: %s\n", path, std::strerror(errno));
    return excp_cannot_open;
  }
  // fopen accepts a directory on POSIX; reading it would then look like an empty file.
  file_info_t info;
  if (platform().stat(path, info) == 0 && info.is_dir) {
    diag("cannot open file: %s: %s\n", path, std::strerror(EISDIR));
    return excp_cannot_open;
  }
  try {
    cpp_reader_t reader(stream.get());
    scanner_t(reader, sink).scan();
  } catch (const excp_t&) {
    // The end of the file (or a read error, which counts as the end) ends the scan.
  }
  return 0;
}

}  // namespace zelkc
