// The stores a script reads back (script arguments, the recorded command line, the main file
// name, the exit code); the zelkc_ built-ins over them are at the bottom of zelkc.cpp.
#pragma once

#include <cstdint>

#include "core/named_table.h"
#include "core/string.h"
#include "core/string_list.h"

namespace zelkc {

struct script_arg_t {
  string_t name;
  string_list_t values;  // in the order given, empty values included
};

// What a script reads back about its own run: the script arguments (-a, -aa), the recorded
// command line, the main file name and the exit code it chose. The driver fills them while it
// parses options and chooses the input; the run context then owns them.
struct zelkc_stores_t {
  named_table_t<script_arg_t> args{8};
  string_list_t cmd_line;
  string_t main_file;
  int32_t exit_code = 0;  // 0 unless a script set it with zelkc_set_exit_code

  // -a: the value becomes the argument's only value.
  void set_arg(const char* name, const char* value);
  // -aa: the value is appended to the argument's values.
  void append_arg(const char* name, const char* value);
  // Appends a copy of the text to the recorded command line, unless the text is empty.
  void record_cmd_line_word(const char* text);
  const script_arg_t* find_arg(const char* name) const;

 private:
  script_arg_t& arg_named(const char* name);
};

// Reads a number the way strtol does (leading white space, a sign, the first run of
// digits; anything after them ignored). False when there are no digits or the value does
// not fit in a signed 32-bit integer.
bool zelkc_parse_exit_code(const char* text, int32_t& out);

}  // namespace zelkc
