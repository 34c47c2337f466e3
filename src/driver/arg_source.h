// Option sources: the process arguments, a text (the ZELK4 value, the rest of an @ word) and
// a response file; the last two are split into words by one tokenizer. Read by option_set_t.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelkc {

// Result codes of the sources and of option parsing.
constexpr int32_t arg_ok = 0;
constexpr int32_t arg_end = 501;      // the source has no more words
constexpr int32_t arg_unknown = 502;  // a word no option takes
constexpr int32_t arg_newline_in_quotes = 504;
constexpr int32_t arg_empty_quotes = 505;
constexpr int32_t arg_quote_in_word = 506;
constexpr int32_t arg_backslash_at_end = 507;
constexpr int32_t arg_already_defined = 508;  // a single-use option given again
constexpr int32_t arg_missed_value = 509;
constexpr int32_t arg_bad_number = 510;  // a number option's value is not a number in range
constexpr int32_t arg_unreadable = 512;  // the response file cannot be read

class arg_source_t {
 public:
  arg_source_t() = default;
  virtual ~arg_source_t() = default;
  arg_source_t(const arg_source_t&) = delete;
  arg_source_t& operator=(const arg_source_t&) = delete;

  // The next word, or null with code set to arg_end or an error code (the tokenizer has
  // printed its message). The word stays valid until the next call.
  virtual const char* next_word(int32_t& code) = 0;
  // One character for the tokenizer: arg_ok, arg_end or arg_unreadable.
  [[nodiscard]] virtual int32_t next_char(char& c) = 0;
  // The following next_word returns the word just read again.
  virtual void push_back() { pushed_back_ = true; }

 protected:
  bool pushed_back_ = false;
};

// The process arguments after the program name, each one word exactly as received.
class argv_source_t : public arg_source_t {
 public:
  argv_source_t(int count, const char* const* vector) : count_(count), vector_(vector) {}
  const char* next_word(int32_t& code) override;
  int32_t next_char(char&) override { return arg_end; }
  void push_back() override {
    if (index_ > 1) --index_;
  }

 private:
  int count_;
  const char* const* vector_;
  int index_ = 1;
};

// A source whose words come from the tokenizer over next_char.
class tokenizing_source_t : public arg_source_t {
 public:
  const char* next_word(int32_t& code) override;

 private:
  std::string word_;
};

// A NUL-terminated text that the caller keeps alive; carriage returns are skipped.
class text_source_t : public tokenizing_source_t {
 public:
  explicit text_source_t(const char* text) : cursor_(text) {}
  int32_t next_char(char& c) override;

 private:
  const char* cursor_;
};

// A response file, opened when the source is made; carriage returns and NUL bytes are
// skipped, so CR LF files read like LF files. Only a regular file is read: a FIFO or a
// device (/dev/zero) is refused like a file that cannot be opened.
class response_file_source_t : public tokenizing_source_t {
 public:
  explicit response_file_source_t(const char* path);
  ~response_file_source_t() override;
  int32_t next_char(char& c) override;
  // The errno of the failed open or read behind arg_unreadable.
  int saved_errno() const { return saved_errno_; }

 private:
  static constexpr size_t buffer_size = 2048;
  FILE* file_ = nullptr;
  char buffer_[buffer_size];
  size_t fill_ = 0;
  size_t position_ = 0;
  int saved_errno_ = 0;
};

}  // namespace zelkc
