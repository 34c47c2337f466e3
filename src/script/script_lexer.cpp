// Script lexer: the character stream over the preprocessed blocks, tokens, string escapes and
// the lexical error messages.
#include "script/script_lexer.h"

#include <string>
#include <string_view>

#include "core/diag.h"
#include "script/script_grammar.h"

namespace zelkc {

// Turns the preprocessed blocks into tokens for the script parser. script_reader_t presents the
// blocks as one stream of characters, takes the line number afresh from each block and can step
// back over one character. On top of it next_token skips white space and decides by the first
// character: a sign, a pair such as `==`, a string literal or a name. A lexical error is printed
// at the reader's current position and returned as a code, while a good token returns 0.
void script_reader_t::reset() {
  block_index_ = 0;
  block_ = nullptr;
  block_text_ = nullptr;
  block_length_ = 0;
  position_ = 0;
  line_ = 0;
  can_unread_ = false;
  if (text_.count() != 0) {
    block_ = &text_.block_at(0);
    block_text_ = &block_->text;
    block_length_ = block_text_->length();
    line_ = block_->line;
  }
}

int script_reader_t::read_char() {
  // Cleared first, so that after an end of text there is nothing to step back over.
  can_unread_ = false;
  if (block_ == nullptr) return -1;
  // Saved before the loop can move on to another block, so one step back can also cross a block
  // border.
  back_index_ = block_index_;
  back_position_ = position_;
  back_line_ = line_;
  for (;;) {
    // A loop and not a single test, because several blocks in a row may be empty.
    while (position_ >= block_length_) {
      // Once the index has reached the count it stays there, so reading again at the end keeps
      // returning -1.
      if (block_index_ >= text_.count()) return -1;
      ++block_index_;
      if (block_index_ >= text_.count()) return -1;
      // The current block stays the last one at the end, so positions still name a file.
      block_ = &text_.block_at(block_index_);
      block_text_ = &block_->text;
      block_length_ = block_text_->length();
      position_ = 0;
      // Each block carries its own starting line, so messages follow that numbering and not a
      // running count.
      line_ = block_->line;
    }
    auto c = static_cast<unsigned char>(block_text_->at(position_++));
    if (c == '\n') ++line_;
    // A carriage return is skipped, but the saved position lies before it. In `a\r\n`, reading the
    // line feed moves from position 1 to 3; a step back returns to 1, and the next read gives the
    // line feed again.
    if (c != '\r') {
      can_unread_ = true;
      return c;
    }
  }
}

// Undoes the last read_char, its line count included. A second call in a row has no effect, as
// only one position is kept.
void script_reader_t::unread_char() {
  if (!can_unread_) return;
  can_unread_ = false;
  if (back_index_ != block_index_) {
    block_index_ = back_index_;
    block_ = &text_.block_at(block_index_);
    block_text_ = &block_->text;
    block_length_ = block_text_->length();
  }
  position_ = back_position_;
  line_ = back_line_;
}

void script_reader_t::print_position() const { diag("%s: %u: ", file(), line_); }

namespace {

using enum script_sym;

// Carriage returns need no test here, since read_char drops them.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_octal(int c) { return c >= '0' && c <= '7'; }
// Gives -1 for the end of the text too, so read_escape needs no separate test for it.
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct keyword_t {
  const char* text;
  script_sym token;
};
struct single_t {
  int c;
  script_sym token;
};
// Signs that are complete after one character; those that may start a pair are handled in the
// switch.
constexpr single_t singles[] = {
    {'(', OPEN_BRACKET_}, {')', CLOSE_BRACKET_}, {'[', OPEN_INDEX_},
    {']', CLOSE_INDEX_},  {'{', OPEN_BLOCK_},    {'}', CLOSE_BLOCK_},
    {';', SEMICOLON_},    {',', COMMA_},         {'.', POINT_},
};

// Compared with the whole name and with case, so `iffy` and `If` are plain identifiers.
constexpr keyword_t keywords[] = {
    {"else", ELSE_}, {"foreach", FOREACH_}, {"halt", HALT_},   {"if", IF_},
    {"in", IN_},     {"empty", EMPTY_},     {"while", WHILE_}, {"break", BREAK_},
};

}  // namespace

// Sets token and returns 0, or returns lex_end or an error code. value is non-null only for an
// identifier or a string literal; it is allocated with new and passes to the caller.
int32_t script_lexer_t::next_token(int32_t& token, string_t*& value) {
  value = nullptr;
  int c = read_char();
  while (is_space(c)) c = read_char();
  if (c < 0) return lex_end;

  for (const single_t& s : singles) {
    if (c == s.c) {
      token = static_cast<int32_t>(s.token);
      return 0;
    }
  }
  switch (c) {
    case '!':
      token = static_cast<int32_t>(next_is('=') ? NEQ_ : NOT_);
      return 0;
    case '=':
      token = static_cast<int32_t>(next_is('=') ? EQ_ : ASSIGN_);
      return 0;
    case '+':
      token = static_cast<int32_t>(next_is('=') ? APPEND_ : PLUS_);
      return 0;
    case '&':
      token = static_cast<int32_t>(AND_);
      // A single `&` has no meaning of its own. The token is already set at that point, so the
      // returned code decides, not the token.
      if (next_is('&')) return 0;
      diag_at(file(), line(), "'&&' expected\n");
      return lex_bad_char;
    case '|':
      token = static_cast<int32_t>(OR_);
      if (next_is('|')) return 0;
      diag_at(file(), line(), "'||' expected\n");
      return lex_bad_char;
    case '"':
      token = static_cast<int32_t>(STR_);
      return read_string(value);
    default:
      break;
  }
  if (is_letter(c)) return read_identifier(c, token, value);
  // Codes up to 32 are shown as a space, so a control byte does not disturb the message; the hex
  // code still identifies it.
  diag_at(file(), line(), "unexpected char: %c (0x%X)\n", c <= 32 ? ' ' : c, static_cast<unsigned>(c));
  return lex_bad_char;
}

bool script_lexer_t::next_is(int expected) {
  // The character after an operator is consumed only when it completes a pair.
  int next = read_char();
  if (next == expected) return true;
  // The step back restores the line as well, so an `=` at the end of a line keeps its own line
  // number.
  if (next >= 0) unread_char();
  return false;
}

// Token texts collect in a doubling std::string and become a string_t once: grown by its own
// rule, one character at a time, a long literal would be copied over and over.
int32_t script_lexer_t::read_identifier(int first, int32_t& token, string_t*& value) {
  std::string name(1, static_cast<char>(first));
  for (;;) {
    int c = read_char();
    if (c < 0) break;
    if (!is_letter(c) && !is_digit(c)) {
      // The character that ends the name belongs to the next token: `x;` leaves the semicolon to
      // be read.
      unread_char();
      break;
    }
    name.push_back(static_cast<char>(c));
  }
  for (const keyword_t& k : keywords) {
    if (name == k.text) {
      token = static_cast<int32_t>(k.token);
      return 0;
    }
  }
  token = static_cast<int32_t>(ID_);
  value = new string_t(std::string_view(name));
  return 0;
}

// Starts after the opening quote. The text is collected locally, so value stays null on every
// error return.
int32_t script_lexer_t::read_string(string_t*& value) {
  std::string text;
  for (;;) {
    int c = read_char();
    if (c < 0 || c == '\n') {
      diag_at(file(), line(), "Unclosed string\n");
      return lex_unclosed_string;
    }
    if (c == '"') break;
    if (c == '\\') {
      // read_escape appends the decoded byte itself, or nothing for a continued line.
      int32_t code = read_escape(text);
      if (code != 0) return code;
      continue;
    }
    if (c == 0) {
      // A raw NUL would cut every text built from this one, like an escaped one.
      diag_at(file(), line(), "Invalid special character\n");
      return lex_bad_escape;
    }
    text.push_back(static_cast<char>(c));
  }
  value = new string_t(std::string_view(text));
  return 0;
}

// Decodes what follows a backslash: a quote or backslash, b, n, r or t, a line feed, two hex
// digits after x, or three octal digits.
int32_t script_lexer_t::read_escape(std::string& out) {
  int c = read_char();
  switch (c) {
    case -1:
      diag_at(file(), line(), "Unclosed string\n");
      return lex_unclosed_string;
    case '\n':
      // A backslash at the end of a line continues the literal on the next one and adds no
      // character.
      return 0;
    case '"':
      out.push_back('"');
      return 0;
    case '\\':
      out.push_back('\\');
      return 0;
    case 'b':
      out.push_back('\b');
      return 0;
    case 'n':
      out.push_back('\n');
      return 0;
    case 'r':
      out.push_back('\r');
      return 0;
    case 't':
      out.push_back('\t');
      return 0;
    default:
      break;
  }
  int code = 0;
  if (c == 'x') {
    // Exactly two digits are needed: `\x41` gives 4 * 16 + 1 = 65, while `\x4` before the closing
    // quote fails.
    for (int k = 0; k < 2; ++k) {
      int digit = hex_value(read_char());
      if (digit < 0) {
        diag_at(file(), line(), "unclosed token \\x<hex code>\n");
        return lex_unclosed_code;
      }
      code = code * 16 + digit;
    }
  } else if (is_digit(c)) {
    // Three octal digits in all, the first 0 to 3, so that every code fits in a byte.
    if (c > '3') {
      diag_at(file(), line(), "unclosed token \\<oct code>\n");
      return lex_unclosed_code;
    }
    // `\101` goes 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65. The largest code, `\377`, is 255.
    code = c - '0';
    for (int k = 0; k < 2; ++k) {
      int digit = read_char();
      if (!is_octal(digit)) {
        diag_at(file(), line(), "unclosed token \\<oct code>\n");
        return lex_unclosed_code;
      }
      code = code * 8 + (digit - '0');
    }
  } else {
    diag_at(file(), line(), "Invalid special character\n");
    return lex_bad_escape;
  }
  if (code == 0) {
    // A NUL would silently cut every text built from this string, command lines included.
    diag_at(file(), line(), "Invalid special character\n");
    return lex_bad_escape;
  }
  out.push_back(static_cast<char>(code));
  return 0;
}

}  // namespace zelkc
