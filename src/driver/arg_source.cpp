// Option sources and the tokenizer that splits ZELK4, @ words and response files into words.
#include "driver/arg_source.h"

#include <cctype>
#include <cerrno>

#include "core/diag.h"
#include "platform/platform.h"

namespace zelkc {

const char* argv_source_t::next_word(int32_t& code) {
  if (index_ >= count_) {
    code = arg_end;
    return nullptr;
  }
  code = arg_ok;
  return vector_[index_++];
}

const char* tokenizing_source_t::next_word(int32_t& code) {
  if (pushed_back_) {
    pushed_back_ = false;
    code = arg_ok;
    return word_.c_str();
  }
  word_.clear();
  bool in_quotes = false;
  for (;;) {
    char c = 0;
    int32_t rc = next_char(c);
    if (rc != arg_ok) {
      // An unfinished quoted word still counts: the text simply ended.
      if (rc == arg_end && !word_.empty()) {
        code = arg_ok;
        return word_.c_str();
      }
      code = rc;
      return nullptr;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (word_.empty()) continue;
      if (!in_quotes) {
        code = arg_ok;
        return word_.c_str();
      }
      if (c == '\n') {
        diag("string cannot be continued on next line\n");
        code = arg_newline_in_quotes;
        return nullptr;
      }
      word_ += c;
    } else if (c == '"') {
      if (!in_quotes) {
        if (!word_.empty()) {
          diag("symbol '\"' cannot appears in word\n");
          code = arg_quote_in_word;
          return nullptr;
        }
        in_quotes = true;
      } else {
        if (word_.empty()) {
          diag("string cannot be empty\n");
          code = arg_empty_quotes;
          return nullptr;
        }
        code = arg_ok;
        return word_.c_str();
      }
    } else if (c == '\\') {
      char next = 0;
      rc = next_char(next);
      if (rc == arg_end) {
        diag("there isn't any symbol after back slash ('\\')\n");
        code = arg_backslash_at_end;
        return nullptr;
      }
      if (rc != arg_ok) {
        code = rc;
        return nullptr;
      }
      if (next == '\\' || next == '"') {
        word_ += next;
      } else if (next != '\n') {  // a backslash before a newline joins the lines
        word_ += '\\';
        word_ += next;
      }
    } else {
      word_ += c;
    }
  }
}

int32_t text_source_t::next_char(char& c) {
  while (*cursor_ == '\r') ++cursor_;
  if (*cursor_ == '\0') return arg_end;
  c = *cursor_++;
  return arg_ok;
}

response_file_source_t::response_file_source_t(const char* path) {
  saved_errno_ = open_input_file(path, file_);
}

response_file_source_t::~response_file_source_t() {
  if (file_ != nullptr) std::fclose(file_);
}

int32_t response_file_source_t::next_char(char& c) {
  for (;;) {
    while (position_ < fill_) {
      char ch = buffer_[position_++];
      if (ch != '\r' && ch != '\0') {
        c = ch;
        return arg_ok;
      }
    }
    if (file_ == nullptr || std::ferror(file_)) return arg_unreadable;
    if (std::feof(file_)) return arg_end;
    errno = 0;
    fill_ = std::fread(buffer_, 1, buffer_size, file_);
    position_ = 0;
    // Saved even when some bytes came: they are delivered first, and the next refill
    // reports the error with this number.
    if (std::ferror(file_)) saved_errno_ = errno != 0 ? errno : EIO;
    if (fill_ == 0) {
      // A failed read is not the end of the file: on POSIX a directory opens and only the
      // read fails (EISDIR), and reporting that as an empty file would hide the mistake.
      return std::ferror(file_) ? arg_unreadable : arg_end;
    }
  }
}

}  // namespace zelkc
