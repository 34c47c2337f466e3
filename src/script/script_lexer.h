// Script lexer: script_reader_t walks the blocks of a pp_text_t as one character stream, and
// script_lexer_t turns that stream into tokens for script_parser_t.
#pragma once

#include <cstdint>
#include <string>

#include "core/string.h"
#include "preprocessor/pp_text.h"

namespace zelkc {

// Codes of script_lexer_t::next_token besides 0 (a token), lex_end and lex_bad_char
// (parse_engine.h; here also a lone '&' or '|').
constexpr int32_t lex_unclosed_string = -201;
constexpr int32_t lex_bad_escape = -202;     // unknown escape, or one that would store NUL
constexpr int32_t lex_unclosed_code = -204;  // incomplete \x or octal code

// The character source: the blocks form one stream without carriage returns, and the
// current line follows the line feeds from each block's first line.
class script_reader_t {
 public:
  explicit script_reader_t(const pp_text_t& text) : text_(text) {}

  // Back to the start of the text.
  void reset();
  // The next character as an unsigned byte, or -1 at the end of the text (and after it).
  int read_char();
  // Steps back over the character just read, into the block it came from if that read
  // crossed a block boundary, so a look-ahead put back never moves the position.
  void unread_char();

  // The position of the reader, for token positions and message prefixes.
  const char* file() const { return block_ != nullptr ? block_->file : ""; }
  uint32_t line() const { return line_; }
  // Writes "%s: %u: " with the current file and line to the diagnostic sink.
  void print_position() const;

 private:
  const pp_text_t& text_;
  const pp_block_t* block_ = nullptr;
  const string_t* block_text_ = nullptr;
  uint32_t block_index_ = 0;
  uint32_t block_length_ = 0;
  uint32_t position_ = 0;
  uint32_t line_ = 0;
  // Where the reader stood before the last read, for unread_char; valid after a read that
  // returned a character.
  bool can_unread_ = false;
  uint32_t back_index_ = 0;
  uint32_t back_position_ = 0;
  uint32_t back_line_ = 0;
};

class script_lexer_t : public script_reader_t {
 public:
  using script_reader_t::script_reader_t;

  // 0 with token set to a script_sym terminal and value to a new string for ID_ and STR_
  // (the caller owns it; null otherwise); lex_end at the end of the text; any other
  // negative code after the error has been reported with the position prefix.
  [[nodiscard]] int32_t next_token(int32_t& token, string_t*& value);

 private:
  // Consumes the next character if it is expected; otherwise leaves it unread.
  bool next_is(int expected);
  int32_t read_identifier(int first, int32_t& token, string_t*& value);
  int32_t read_string(string_t*& value);
  // Decodes the escape after a backslash into out; 0 or a negative code (reported).
  int32_t read_escape(std::string& out);
};

}  // namespace zelkc
