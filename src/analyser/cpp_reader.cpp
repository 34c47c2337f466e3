// The include analyser's scanner: the reading rules (significant characters across lines and
// within a line, skipping the rest of a line, comments) and the directive reader. excp_t is
// thrown only here and always caught before cpp_scan_file returns.
#include "analyser/cpp_reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/diag.h"
#include "platform/platform.h"

namespace zelkc {

// Not value-initialised: every byte read has been filled by fread first.
cpp_reader_t::cpp_reader_t(FILE* stream, uint32_t block_size)
    : stream_(stream),
      block_size_(block_size),
      buffer_(std::make_unique_for_overwrite<char[]>(block_size)),
      data_(buffer_.get()) {}

// Everything is in from the start: the first refill finds the end.
cpp_reader_t::cpp_reader_t(const char* bytes, uint32_t count)
    : stream_(nullptr), data_(bytes), count_(count), ended_(true) {}

int cpp_reader_t::start() {
  if (stream_ == nullptr) return 0;
  errno = 0;
  size_t got = std::fread(buffer_.get(), 1, block_size_, stream_);
  int error = errno;
  count_ = to_u32(got);
  position_ = 0;
  ended_ = got == 0;
  return got == 0 && std::ferror(stream_) != 0 ? error : 0;
}

bool cpp_reader_t::refill() {
  if (ended_) return false;
  size_t got = std::feof(stream_) != 0 ? 0 : std::fread(buffer_.get(), 1, block_size_, stream_);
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
// White space within a line.
bool is_blank(int c) { return c != '\n' && is_space(c); }
// What the skip of a line looks at in a byte: most bytes only end a word (an identifier or a
// number) or go on with it, and only a quote after it asks what the word was.
constexpr uint8_t word_char = 1;  // bytes above 127 too: the letters of UTF-8 names
constexpr uint8_t digit = 2;
constexpr uint8_t special = 4;  // line end, quote, apostrophe, slash
constexpr std::array<uint8_t, 256> byte_classes = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80)
      classes[c] = word_char;
  }
  for (int c = '0'; c <= '9'; ++c) classes[c] = word_char | digit;
  for (int c : {'\n', '"', '\'', '/'}) classes[c] = special;
  return classes;
}();

constexpr uint32_t packed(std::string_view text) {
  uint32_t bytes = 0;
  for (char c : text) bytes = bytes << 8 | static_cast<unsigned char>(c);
  return bytes;
}

// The length, up to 4, of the word that ends with the newest of the bytes packed in last
// (newest lowest); a 0 byte, as at the start of a skip, is no word.
uint32_t word_length(uint32_t last) {
  uint32_t length = 0;
  while (length < 4 && (byte_classes[(last >> (8 * length)) & 0xff] & word_char) != 0) ++length;
  return length;
}

// Whether the word of that length at the end of last makes the quote after it a raw string's.
bool is_raw_prefix(uint32_t last, uint32_t length) {
  switch (length) {
    case 1:
      return (last & 0xff) == 'R';
    case 2: {
      uint32_t word = last & 0xffff;
      return word == packed("LR") || word == packed("uR") || word == packed("UR");
    }
    case 3:
      return (last & 0xffffff) == packed("u8R");
    default:
      return false;
  }
}

// The longest delimiter a raw string may have.
constexpr uint32_t raw_delimiter_limit = 16;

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
        skip_line_from(c);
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

  // After "/*": up to and including the closing "*/" (or the end of the file).
  // True when a line end lay inside.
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

  // After a backslash within a directive: true when it continues the line (blanks may stand
  // between it and the line end, as compilers accept), which is then joined to the next one.
  // Otherwise the character after the blanks is left to be read again.
  bool joins_lines() {
    int c = in_.get();
    while (is_blank(c)) c = in_.get();
    if (c == '\n') return true;
    if (c != end) in_.unget();
    return false;
  }

  // As next_significant, but within a directive, read the way a compiler reads it: continued
  // lines are joined, and a block comment is one space wherever it ends. The line end throws
  // excp_line_ended, also after "//" (which in a name is part of the name, a valid path); the
  // end of the file throws excp_end_of_file.
  // crossed, when given, is set when a block comment skipped on the way held a line end.
  int next_in_line(bool in_name = false, bool* crossed = nullptr) {
    for (;;) {
      int c = in_.get();
      if (c == end) throw excp_t{excp_end_of_file};
      if (c == '\n') throw excp_t{excp_line_ended};
      if (is_space(c)) continue;
      if (c == '\\') {
        if (joins_lines()) continue;
        return c;
      }
      if (c != '/') return c;
      int next = in_.get();
      if (next == '/' && !in_name) {
        skip_line_comment();
        throw excp_t{excp_line_ended};
      }
      if (next == '*') {
        if (skip_block_comment() && crossed != nullptr) *crossed = true;
        continue;
      }
      if (next != end) in_.unget();
      return '/';
    }
  }

  // After the opening quote of a string or character literal: up to and including the closing
  // one. A backslash takes the next character with it, so an escaped quote stays inside and an
  // escaped line end continues the literal on the next line; a line end without one ends the
  // literal and the line. True when the line (or the file) ended.
  bool skip_quoted(int quote) {
    for (;;) {
      int c = in_.get();
      if (c == end || c == '\n') return true;
      if (c == quote) return false;
      if (c != '\\') continue;
      int next = in_.get();
      if (next == end) return true;
      if (next == '\r') {
        // CR LF after the backslash is one line end.
        int after = in_.get();
        if (after == end) return true;
        if (after != '\n') in_.unget();
      }
    }
  }

  // After the quote of R" (or of a prefixed form): the delimiter up to '(', then everything,
  // line ends included, up to ')', the delimiter and a quote. One that is not well formed is
  // taken as an ordinary string literal. True when the file ended inside.
  bool skip_raw_string() {
    char delimiter[raw_delimiter_limit];
    uint32_t length = 0;
    for (;;) {
      int c = in_.get();
      if (c == '(') break;
      if (c == end || c == '\n') return true;
      if (length == raw_delimiter_limit || is_space(c) || c == ')' || c == '\\' || c == '"') {
        in_.unget();
        return skip_quoted('"');
      }
      delimiter[length++] = static_cast<char>(c);
    }
    for (;;) {
      int c = in_.get();
      if (c == end) return true;
      if (c != ')') continue;
      uint32_t matched = 0;
      while (matched < length && (c = in_.get()) == delimiter[matched]) ++matched;
      if (matched == length && (c = in_.get()) == '"') return false;
      if (c == end) return true;
      // The character that broke the match may be the ')' of the real end.
      in_.unget();
    }
  }

  // The rest of a line that is no directive, from c on: up to and including the next line end
  // that no block comment or literal hides (or the end of the file). A literal never opens a
  // comment, and a raw string runs over line ends. The word the skip stands in is followed
  // as far as a quote after it cares: a raw string's prefix, or a number, in which a quote
  // separates digits (1'000) instead of opening a character literal.
  void skip_line_from(int c) {
    // The bytes last passed (packed, newest lowest), whether the newest went on a word, and
    // whether that word began with a digit.
    uint32_t last = 0;
    bool in_word = false;
    bool number = false;
    auto pass = [&](uint32_t byte, uint8_t kind) {
      number = in_word ? number : (kind & digit) != 0;
      in_word = (kind & word_char) != 0;
      last = last << 8 | byte;
    };
    for (;; c = in_.get()) {
      if (c == end) return;
      uint8_t kind = byte_classes[static_cast<unsigned>(c)];
      if ((kind & special) == 0) {
        pass(static_cast<uint32_t>(c), kind);
        // The plain bytes that follow in the block, in a loop of its own that only looks for
        // the next special byte. What the word state would be after them matters only to a
        // quote (a line end returns, a slash starts afresh): it is worked out from the run's
        // last bytes when a quote or the end of the block comes next.
        const unsigned char* bytes = in_.ahead();
        uint32_t count = in_.ahead_count();
        uint32_t n = 0;
        while (n < count && (byte_classes[bytes[n]] & special) == 0) ++n;
        in_.skip(n);
        if (n != 0 && (n == count || bytes[n] == '"' || bytes[n] == '\'')) {
          after_run(bytes, n, last, in_word, number);
        }
        continue;
      }
      bool ended = false;
      if (c == '\n') {
        return;
      } else if (c == '"') {
        bool raw = in_word && is_raw_prefix(last, word_length(last));
        ended = raw ? skip_raw_string() : skip_quoted('"');
      } else if (c == '\'') {
        if (in_word && number) continue;
        ended = skip_quoted('\'');
      } else {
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
      if (ended) return;
      in_word = false;
      last = 0;
    }
  }

  void skip_line() { skip_line_from(in_.get()); }

  // The word state of skip_line_from after passing the n plain bytes of run one by one, from
  // the state before them.
  static void after_run(const unsigned char* run, uint32_t n, uint32_t& last, bool& in_word,
                        bool& number) {
    if (n >= 4) {
      last = uint32_t{run[n - 4]} << 24 | uint32_t{run[n - 3]} << 16 | uint32_t{run[n - 2]} << 8 |
             run[n - 1];
    } else {
      for (uint32_t i = 0; i < n; ++i) last = last << 8 | run[i];
    }
    bool was_in_word = in_word;
    in_word = (byte_classes[run[n - 1]] & word_char) != 0;
    if (!in_word) return;  // the next byte decides afresh
    // The word the run ends in began at its first byte after a byte of no word, or before
    // the run when every byte of it goes on a word.
    uint32_t start = n - 1;
    while (start > 0 && (byte_classes[run[start - 1]] & word_char) != 0) --start;
    if (start > 0 || !was_in_word) number = (byte_classes[run[start]] & digit) != 0;
  }

  // After the opening '<' or '"': the name up to the closing character, when it stands in the
  // block as most names are written, without a blank, a line end, a backslash or a comment in
  // it. The reader is then past the close, exactly where the reading of the name character by
  // character would have left it. False (nothing read) for any other name, which the caller
  // reads that way.
  bool plain_name(int close, std::string_view& name) {
    const unsigned char* bytes = in_.ahead();
    uint32_t count = in_.ahead_count();
    for (uint32_t i = 0; i < count; ++i) {
      unsigned char b = bytes[i];
      if (b == close) {
        if (i == 0) return false;  // an empty name is the slow way's to refuse
        name = std::string_view(reinterpret_cast<const char*>(bytes), i);
        in_.skip(i + 1);
        return true;
      }
      if (is_space(b) || b == '\\') return false;
      // A slash may begin a comment (the byte after it is looked at only inside the block).
      if (b == '/' && (i + 1 == count || bytes[i + 1] == '*')) return false;
    }
    return false;
  }

  // After the '#'. Anything that is not a complete include ends the directive quietly; the
  // end of the file inside it goes on up.
  void read_directive() {
    try {
      static constexpr char keyword[] = "include";
      // The word written out right after the '#' reads as the characters one by one would.
      bool written_out = in_.ahead_count() >= 7 && std::memcmp(in_.ahead(), keyword, 7) == 0;
      if (written_out) in_.skip(7);
      for (int i = 0; !written_out && i < 7; ++i) {
        // Most directives of a header (guards, defines) are no include: they end here, as a
        // thrown code 1 would, without the cost of a throw.
        // A comment that spans lines inside the word splits it, as it does for a compiler (a
        // comment is a space); one within the line has always been read through.
        bool crossed = false;
        int c = next_in_line(false, &crossed);
        if (c != keyword[i] || (i > 0 && crossed)) {
          skip_line_from(c);
          return;
        }
      }
      int form = next_in_line();
      if (form != '<' && form != '"') {
        skip_line_from(form);
        return;
      }
      int close = form == '<' ? '>' : '"';
      std::string_view plain;
      if (plain_name(close, plain)) {
        sink_.on_include(form == '<', plain);
        skip_line();
        return;
      }
      name_.clear();
      for (int c = next_in_line(true); c != close; c = next_in_line(true)) {
        name_.push_back(static_cast<char>(c));
      }
      if (name_.empty()) throw excp_t{excp_empty_name};
      sink_.on_include(form == '<', name_);
      skip_line();
    } catch (const excp_t& e) {
      // A line end already passed leaves nothing to skip, nor does the end of the file.
      if (e.code == excp_end_of_file) throw;
      if (e.code != excp_line_ended) skip_line();
    }
  }

  cpp_reader_t& in_;
  cpp_include_sink_t& sink_;
  std::string name_;  // a name read the slow way; most are read in place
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

void cpp_scan_stream(FILE* stream, cpp_include_sink_t& sink, uint32_t block_size) {
  cpp_reader_t reader(stream, block_size);
  (void)reader.start();
  scan_reader(reader, sink);
}

void cpp_report_cannot_open(const char* path, int error) {
  diag("cannot open file: %s: %s\n", path, error_text(error));
}

int cpp_read_and_scan(const char* path, cpp_include_sink_t& sink, file_info_t& info) {
  std::string bytes;
  return cpp_read_and_scan(path, sink, info, bytes);
}

int cpp_read_and_scan(const char* path, cpp_include_sink_t& sink, file_info_t& info,
                      std::string& buffer) {
  {
    bool whole = false;
    int error = platform().read_file(path, whole_read_limit, buffer, whole, info);
    if (error != 0) return error;
    if (whole) {
      cpp_scan_bytes(buffer.data(), to_u32(buffer.size()), sink);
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
