// pp_symbol_table_t: the preprocessor symbols and standard include paths of one run, shared by
// the driver (which defines symbols from its options) and every pp_parser_t of the run.
#pragma once

#include <cstdint>

#include "core/named_table.h"
#include "core/string.h"
#include "core/string_list.h"

namespace zelkc {

struct pp_symbol_t {
  string_t name;
  string_t value;         // "" for a symbol defined without a value
  string_t source_label;  // the record's own copy: a file name or a driver label
  uint32_t line = 0;      // line of the define directive; 0 for the driver's symbols
};

constexpr int32_t max_include_depth = 64;

class pp_symbol_table_t {
 public:
  pp_symbol_table_t() : symbols_(64) {}

  // Null when the symbol was added; otherwise the existing record, unchanged (the caller
  // reports the clash). value may be null for a symbol without a value.
  const pp_symbol_t* define(const char* name, const char* value, const char* source_label,
                            uint32_t line);
  // The symbol's value text, or null when it is not defined.
  const char* lookup(const char* name) const;
  void remove(const char* name);
  // An empty path is ignored; a separator is appended unless it already ends with / or \.
  void add_include_path(const char* path);
  const string_list_t& include_paths() const { return include_paths_; }
  // First "path + name" over the standard include paths that can be opened for reading and
  // is not a directory.
  bool find_in_include_paths(const char* name, string_t& full_name) const;

  int32_t include_depth() const { return include_depth_; }
  void set_include_depth(int32_t depth) { include_depth_ = depth; }

 private:
  named_table_t<pp_symbol_t> symbols_;
  string_list_t include_paths_;
  int32_t include_depth_ = 0;
};

}  // namespace zelkc
