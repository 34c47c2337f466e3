// pp_lexer_t: splits one source file into directive tokens for pp_parser_t and the text
// outside directives, which it copies into the shared pp_text_t while the branch is active.
// Comments, strings and verbatim inputs are handled by its character layer.
#pragma once

#include <cstdint>

#include "preprocessor/pp_text.h"
#include "preprocessor/source_reader.h"

namespace zelkc {

// Codes of pp_lexer_t besides lex_end and lex_bad_char (parse_engine.h); all but lex_end are
// reported before they are returned.
constexpr int32_t lex_open_failed = -2;
constexpr int32_t lex_unclosed_comment = -100;
constexpr int32_t lex_bad_file_name = -101;
constexpr int32_t lex_bad_string = -102;
constexpr int32_t lex_unclosed_verbatim = -104;

class pp_lexer_t {
 public:
  explicit pp_lexer_t(pp_text_t& text) : text_(text) {}
  // Ends the file in the pp_text_t if the lexer stopped before the end of the file, so the
  // including file is current again.
  ~pp_lexer_t();
  pp_lexer_t(const pp_lexer_t&) = delete;
  pp_lexer_t& operator=(const pp_lexer_t&) = delete;

  // 0, or lex_open_failed after printing "%s: %s\n" (file name, system error text). On
  // success the file is begun in the pp_text_t.
  [[nodiscard]] int32_t open(const char* file_name);

  // 0 with a token (value: a new string_t owned by the caller for ID_, STR_ and STD_PATH_,
  // else null), lex_end at the end of the file, or a negative error code (reported).
  [[nodiscard]] int32_t next_token(int32_t& token, void*& value);

  void set_active(bool active) { active_ = active; }

  // The pp_text_t's copy of the file name: it stays valid for the whole run.
  const char* file_name() const { return file_; }
  uint32_t current_line() const;

 private:
  enum class state_t { normal, string, block_comment, verbatim };

  int next_char();
  int read_normal();
  int read_string();
  int read_block_comment();
  int read_verbatim();
  void end_of_file();

  int32_t copy_text();
  int32_t skip_text();
  int32_t directive_token(int32_t& token, void*& value);
  int32_t error(int32_t code, const char* message);

  pp_text_t& text_;
  source_reader_t reader_;
  const char* file_ = "";
  state_t state_ = state_t::normal;
  bool in_directive_ = false;
  bool block_open_ = false;
  bool at_line_start_ = true;
  bool active_ = true;
  bool escape_pending_ = false;
  char escape_[4] = {};
  uint32_t escape_length_ = 0;
  uint32_t escape_position_ = 0;
  // The character after an identifier, read through the layer (whose state it may have
  // changed) and delivered again by the next call of next_char.
  int lookahead_ = -1;
  // The look-ahead is a line feed the reader has counted, so the current line is one less.
  bool lookahead_counted_ = false;
  // The last character came from the end of the file, not from the reader.
  bool last_was_end_ = false;
  bool file_begun_ = false;
  bool file_ended_ = false;
};

}  // namespace zelkc
