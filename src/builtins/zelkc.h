// The process-wide stores a script reads back (script arguments, the recorded command line,
// the main file name, the exit code) and the zelkc_ built-ins over them. The driver writes
// into the stores while it parses options and chooses the input.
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

// -a: the value becomes the argument's only value.
void zelkc_set_arg(const char* name, const char* value);
// -aa: the value is appended to the argument's values.
void zelkc_append_arg(const char* name, const char* value);
// Appends a copy of the text to the recorded command line, unless the text is empty.
void zelkc_record_cmd_line_word(const char* text);
void zelkc_set_main_file(const char* name);
// 0 unless a script set it with zelkc_set_exit_code.
int32_t zelkc_exit_code();

// Reads a number the way strtol does (leading white space, a sign, the first run of
// digits; anything after them ignored). False when there are no digits or the value does
// not fit in a signed 32-bit integer.
bool zelkc_parse_exit_code(const char* text, int32_t& out);

// Empties all four stores. A run never does this; tests do between cases.
void zelkc_clear_stores();

}  // namespace zelkc
