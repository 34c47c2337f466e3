// Path-name helpers behind the str_ built-ins: taking a file name apart (':', '/' and '\'
// all count as separators), and writing zelkc's own separator '/'.
#pragma once

#include "core/string.h"

namespace zelkc {

// The name without directory and extension; the extension is cut at the last dot after the
// last separator.
string_t extract_file_name(const string_t& full_name);
// The text before the last separator (a colon stays, '/' and '\' are dropped); "." when
// there is no separator.
string_t extract_file_path(const string_t& full_name);
// The text after the last separator, or the whole text.
string_t exclude_file_path(const string_t& full_name);
// From the last dot of the whole text to the end, or empty. Separators are not looked at.
string_t extract_file_ext(const string_t& full_name);
// The text before the last dot of the whole text, or the whole text.
string_t exclude_file_ext(const string_t& full_name);

// Every separator ('/' or '\') becomes path_separator, so every '\' becomes '/' here.
string_t correct_path_separators(const string_t& full_name);
// The text with '/' appended unless it already ends with '/' or '\' (the empty text gives
// "/"; a trailing colon does not count).
string_t with_ending_slash(const string_t& full_name);
// True when the text ends with '/' or '\'.
bool ends_with_slash(const string_t& text);

}  // namespace zelkc
