// pp_text_t: the preprocessed text of one run, a list of blocks each tagged with the file and
// first line it came from. Written by pp_lexer_t, read by the script lexer and the -pre dump.
#pragma once

#include <cstdint>
#include <string>

#include "core/growable_array.h"
#include "core/string.h"
#include "core/string_list.h"

namespace zelkc {

struct pp_block_t {
  const char* file;  // a name held by the pp_text_t; not owned
  uint32_t line;     // line of the block's first character
  string_t text;     // line feeds included
};

class pp_text_t {
 public:
  pp_text_t() : file_stack_(32), blocks_(64) {}
  ~pp_text_t();
  pp_text_t(const pp_text_t&) = delete;
  pp_text_t& operator=(const pp_text_t&) = delete;

  void begin_file(const char* name);
  void begin_block(uint32_t line);
  // The characters of the open block collect in a doubling buffer and reach its string_t at
  // close_block: growing the string by its own rule, one character at a time, would copy a
  // long block over and over.
  void append_char(char c) { open_text_.push_back(c); }
  void close_block();
  void end_file();

  // Name of the innermost file being read, or null. Valid as long as the pp_text_t.
  const char* current_file() const { return current_file_; }
  uint32_t count() const { return blocks_.count(); }
  const pp_block_t& block_at(uint32_t index) const { return *blocks_.at(index); }

 private:
  string_list_t file_names_;
  ptr_vec_t<const char> file_stack_;
  const char* current_file_ = nullptr;
  ptr_vec_t<pp_block_t> blocks_;
  pp_block_t* open_block_ = nullptr;
  std::string open_text_;  // the open block's characters not yet in its text
};

}  // namespace zelkc
