// pp_lexer_t: the character layer (normal, string, block comment, verbatim), copying and
// skipping text, and the directive tokens.
#include "preprocessor/pp_lexer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/diag.h"
#include "platform/platform.h"
#include "preprocessor/pp_grammar.h"

namespace zelkc {

namespace {

// ASCII only: bytes above 127 are neither letters, digits nor white space.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

struct keyword_t {
  const char* word;
  pp_sym token;
};
// Compared with the whole identifier and case-sensitively, so the order of the rows does not
// matter although "define" begins "defined".
constexpr keyword_t keywords[] = {
    {"include", pp_sym::INCLUDE_}, {"define", pp_sym::DEFINE_}, {"defined", pp_sym::DEFINED_},
    {"undef", pp_sym::UNDEF_},     {"if", pp_sym::IF_},         {"else", pp_sym::ELSE_},
    {"elif", pp_sym::ELIF_},       {"endif", pp_sym::ENDIF_},   {"error", pp_sym::ERROR_},
    {"warning", pp_sym::WARNING_},
};

int32_t token_of(pp_sym s) { return static_cast<int32_t>(s); }

// Token texts collect in a doubling std::string: a string_t grown one character at a time
// by its own rule would copy a long directive string over and over.
string_t* new_token_text(const std::string& s) { return new string_t(std::string_view(s)); }

}  // namespace

// Keeps begin_file and end_file paired: a failed open has begun nothing, and end_of_file may
// already have ended the file.
pp_lexer_t::~pp_lexer_t() {
  if (file_begun_ && !file_ended_) text_.end_file();
}

// The file is begun in text_ after the reader has opened it, so a failed open leaves no trace
// there.
int32_t pp_lexer_t::open(const char* file_name) {
  int code = reader_.open(file_name);
  if (code != 0) {
    diag("%s: %s\n", file_name, error_text(code));
    return lex_open_failed;
  }
  text_.begin_file(file_name);
  file_ = text_.current_file();
  file_begun_ = true;
  return 0;
}

uint32_t pp_lexer_t::current_line() const {
  // A line feed held as look-ahead has been counted by the reader but not yet delivered.
  return reader_.line() - (lookahead_counted_ ? 1 : 0);
}

int32_t pp_lexer_t::error(int32_t code, const char* message) {
  diag_at(file_, current_line(), "%s\n", message);
  return code;
}

// The block is closed before its file is ended, and the flag makes a repeated call harmless.
void pp_lexer_t::end_of_file() {
  if (file_ended_) return;
  text_.close_block();
  block_open_ = false;
  text_.end_file();
  file_ended_ = true;
}

// Both text copying and directive tokens draw their characters from here. A held look-ahead goes
// out first and bypasses the state functions, since it has been through them already. Negative
// results are lex_end or an error code that has been reported.
int pp_lexer_t::next_char() {
  if (lookahead_ >= 0) {
    int c = lookahead_;
    lookahead_ = -1;
    lookahead_counted_ = false;
    return c;
  }
  last_was_end_ = false;
  int c = 0;
  switch (state_) {
    case state_t::normal:
      c = read_normal();
      break;
    case state_t::string:
      c = read_string();
      break;
    case state_t::block_comment:
      c = read_block_comment();
      break;
    case state_t::verbatim:
      c = read_verbatim();
      break;
  }
  if (c == lex_end) {
    // A last directive line needs no line feed of its own.
    if (in_directive_) {
      // This line feed lets directive_token deliver NL_, which clears in_directive_; the next call
      // then meets the end again and finishes the file. It also makes an unfinished "#include <a"
      // fail as a new line in the file name.
      last_was_end_ = true;
      return '\n';
    }
    end_of_file();
  }
  return c;
}

int pp_lexer_t::read_normal() {
  int c = reader_.read();
  if (c < 0) return lex_end;
  if (c == '\n') {
    at_line_start_ = true;
  } else if (at_line_start_ && !is_blank(c) && c != '#') {
    // Blanks and the number sign leave the flag set, because copy_text and skip_text test it when
    // the number sign arrives: in "  #define" it still holds, in "a #define" the letter has
    // cleared it.
    at_line_start_ = false;
  }
  if (c == '"') {
    state_ = state_t::string;
    return c;
  }
  if (c == '/') {
    int d = reader_.read();
    if (d == '/') {
      do {
        d = reader_.read();
      } while (d >= 0 && d != '\n');
      if (d < 0) return lex_end;
      // The loop has swallowed the line feed, so the flag must be set here for a directive on the
      // next line to be recognized.
      at_line_start_ = true;
      return '\n';
    }
    if (d == '*') {
      state_ = state_t::block_comment;
      return read_block_comment();
    }
    if (d >= 0) reader_.unread();
    return c;
  }
  if (c == '#') {
    int d = reader_.read();
    if (d == '"') {
      // The number sign did not clear the flag above. Left set, a number sign inside the verbatim
      // input, as in #"#if"#, would be taken for a directive.
      at_line_start_ = false;
      state_ = state_t::verbatim;
      return '"';
    }
    if (d >= 0) reader_.unread();
    return c;
  }
  return c;
}

// Passes the characters on unchanged, backslashes included. The pending flag covers just one
// character: in "a\\" the second backslash is the escaped one, so the quote after it closes the
// string. Line feeds are let through here; directive_token refuses them.
int pp_lexer_t::read_string() {
  int c = reader_.read();
  if (c < 0) return error(lex_bad_string, "Unclosed string");
  if (escape_pending_) {
    escape_pending_ = false;
  } else if (c == '\\') {
    escape_pending_ = true;
  } else if (c == '"') {
    // The state changes before the closing quote is returned; directive_token relies on this to
    // tell it from an escaped quote.
    state_ = state_t::normal;
    at_line_start_ = false;
  }
  return c;
}

// Reduces a comment to its line feeds plus one final space, which keeps the copied text on the
// right lines and the words around the comment apart.
int pp_lexer_t::read_block_comment() {
  for (;;) {
    int c = reader_.read();
    if (c < 0) return error(lex_unclosed_comment, "Unclosed multiline comment");
    if (c == '\n') return c;
    if (c == '*') {
      int d = reader_.read();
      if (d == '/') {
        state_ = state_t::normal;
        at_line_start_ = false;
        return ' ';
      }
      if (d >= 0) reader_.unread();
    }
  }
}

// Rewrites raw input as the inside of a string constant. An escape of several characters is stored
// in escape_: the first is returned at once, the others by the following calls before anything
// more is read.
int pp_lexer_t::read_verbatim() {
  if (escape_position_ < escape_length_)
    return static_cast<unsigned char>(escape_[escape_position_++]);
  int c = reader_.read();
  if (c < 0) return error(lex_unclosed_verbatim, "Unclosed verbatim input");
  const char* escape = nullptr;
  char hex[8];  // a backslash, x, two hex digits and the NUL, with room to spare
  switch (c) {
    case '\n':
      escape = "\\n\\\n";  // the string constant goes on on the next line
      break;
    case '\t':
      escape = "\\t";
      break;
    case '\\':
      escape = "\\\\";
      break;
    case '"': {
      // A quote ends the input just when a number sign follows; otherwise that next character is
      // given back and the quote is escaped.
      int d = reader_.read();
      if (d == '#') {
        state_ = state_t::normal;
        return '"';
      }
      if (d >= 0) reader_.unread();
      escape = "\\\"";
      break;
    }
    default:
      if (c < 32 || c == 127) {
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
        escape = hex;
      }
      break;
  }
  if (escape == nullptr) return c;
  escape_length_ = static_cast<uint32_t>(std::strlen(escape));
  // Copied without the NUL, since the longest escapes, such as \x01, fill all four bytes of
  // escape_.
  std::memcpy(escape_, escape, escape_length_);
  escape_position_ = 1;
  return static_cast<unsigned char>(escape_[0]);
}

// copy_text and skip_text return 0 when they have consumed a directive's number sign, so the loop
// then goes on to its first token. active_ is read after the NL_ of a directive, so a change must
// be made before the next token is requested.
int32_t pp_lexer_t::next_token(int32_t& token, void*& value) {
  value = nullptr;
  for (;;) {
    if (in_directive_) {
      int32_t r = directive_token(token, value);
      if (r != 0) in_directive_ = false;
      return r;
    }
    int32_t r = active_ ? copy_text() : skip_text();
    if (r != 0) return r;
  }
}

int32_t pp_lexer_t::copy_text() {
  for (;;) {
    int c = next_char();
    if (c < 0) return c;
    if (c == '#' && at_line_start_) {
      text_.close_block();
      block_open_ = false;
      in_directive_ = true;
      return 0;
    }
    // The block is opened by its first character, so directives that follow each other directly
    // leave no empty block between them.
    if (!block_open_) {
      // A line feed has already been counted: its line is the one before.
      uint32_t line = reader_.line();
      text_.begin_block(c == '\n' ? line - 1 : line);
      block_open_ = true;
    }
    text_.append_char(static_cast<char>(c));
  }
}

// Still reads through the character layer, so a number sign in a comment or string of a skipped
// branch starts no directive, and an unclosed string there is still an error.
int32_t pp_lexer_t::skip_text() {
  for (;;) {
    int c = next_char();
    if (c < 0) return c;
    if (c == '#' && at_line_start_) {
      in_directive_ = true;
      return 0;
    }
  }
}

int32_t pp_lexer_t::directive_token(int32_t& token, void*& value) {
  int c = next_char();
  while (is_blank(c)) c = next_char();
  if (c < 0) return c;
  switch (c) {
    case '\n':
      token = token_of(pp_sym::NL_);
      // Cleared here because next_token does so just for nonzero results.
      in_directive_ = false;
      return 0;
    case '(':
      token = token_of(pp_sym::OPEN_BRACKET_);
      return 0;
    case ')':
      token = token_of(pp_sym::CLOSE_BRACKET_);
      return 0;
    case '!':
      token = token_of(pp_sym::NOT_);
      return 0;
    case '&':
    case '|': {
      int d = next_char();
      if (d < 0) return d;
      if (d != c) return error(lex_bad_char, c == '&' ? "'&&' expected" : "'||' expected");
      token = token_of(c == '&' ? pp_sym::AND_ : pp_sym::OR_);
      return 0;
    }
    case '"': {
      std::string s;
      for (;;) {
        int d = next_char();
        if (d < 0) return d;
        // Also reached by a verbatim input that spans lines, as the escape for its line feed ends
        // in a real one: inside a directive such an input must stay on one line.
        if (d == '\n') return error(lex_bad_string, "New line in string");
        // The string ends where the character layer ends it, so an escaped quote and the
        // quotes a verbatim input escapes stay inside.
        if (d == '"' && state_ == state_t::normal) break;
        s.push_back(static_cast<char>(d));
      }
      token = token_of(pp_sym::STR_);
      value = new_token_text(s);
      return 0;
    }
    case '<': {
      std::string s;
      for (;;) {
        int d = next_char();
        if (d < 0) return d;
        if (d == '\n') return error(lex_bad_file_name, "New line in file name");
        if (d == '>') break;
        s.push_back(static_cast<char>(d));
      }
      if (s.empty()) return error(lex_bad_file_name, "Empty file name in <>");
      token = token_of(pp_sym::STD_PATH_);
      value = new_token_text(s);
      return 0;
    }
    default:
      break;
  }
  if (is_letter(c) || c == '_') {
    std::string s(1, static_cast<char>(c));
    int d = next_char();
    while (is_letter(d) || is_digit(d) || d == '_') {
      s.push_back(static_cast<char>(d));
      d = next_char();
    }
    // An error directly behind the identifier, as in X followed by an unclosed comment, replaces
    // the identifier token.
    if (d < 0) return d;
    lookahead_ = d;
    lookahead_counted_ = d == '\n' && !last_was_end_;
    for (const keyword_t& k : keywords) {
      if (s == k.word) {
        token = token_of(k.token);
        return 0;
      }
    }
    token = token_of(pp_sym::ID_);
    value = new_token_text(s);
    return 0;
  }
  // Control characters are printed as a space; the hexadecimal code identifies them.
  diag_at(file_, current_line(), "unexpected char: %c (0x%X)\n", c <= 32 ? ' ' : c,
          static_cast<unsigned>(c));
  return lex_bad_char;
}

}  // namespace zelkc
