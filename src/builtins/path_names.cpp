// Path-name helpers: backward scans for separators and dots, and the separator rules.
#include "builtins/path_names.h"

#include <cstdint>

#include "platform/platform.h"

namespace zelkc {

namespace {

// A real index never equals this value, because an index is below a length that itself fits in
// uint32_t. Callers must test for it before doing arithmetic: npos + 1 wraps to 0.
constexpr uint32_t npos = UINT32_MAX;

bool is_name_separator(char c) { return c == ':' || c == '/' || c == '\\'; }

uint32_t last_separator(const string_t& s) {
  // The test runs before the decrement, so the body sees length - 1 down to 0 and an empty string
  // skips the loop without the unsigned counter wrapping inside it.
  for (uint32_t i = s.length(); i-- > 0;) {
    if (is_name_separator(s.at(i))) return i;
  }
  return npos;
}

uint32_t last_dot(const string_t& s) {
  for (uint32_t i = s.length(); i-- > 0;) {
    if (s.at(i) == '.') return i;
  }
  return npos;
}

string_t part(const string_t& s, uint32_t offset, uint32_t count) {
  string_t out;
  out.assign_part(s, offset, count);
  return out;
}

}  // namespace

// One backward scan finds both ends. For "dir/archive.tar.gz" the first dot met is at 15, which
// fixes end; the scan stops with i at 4, so 11 characters from 4 give "archive.tar". Without a
// dot, end stays at the length.
string_t extract_file_name(const string_t& full_name) {
  uint32_t end = full_name.length();
  uint32_t i = full_name.length();
  bool dot_seen = false;
  while (i > 0 && !is_name_separator(full_name.at(i - 1))) {
    --i;
    if (!dot_seen && full_name.at(i) == '.') {
      dot_seen = true;
      end = i;
    }
  }
  return part(full_name, i, end - i);
}

string_t extract_file_path(const string_t& full_name) {
  uint32_t sep = last_separator(full_name);
  if (sep == npos) return string_t(".");
  // "C:main.cpp" has its separator at 1 and keeps 2 characters, "C:". "C:\main.cpp" has it at 2
  // and also keeps 2. A leading slash at 0 gives the empty text, not ".".
  return part(full_name, 0, full_name.at(sep) == ':' ? sep + 1 : sep);
}

string_t exclude_file_path(const string_t& full_name) {
  uint32_t sep = last_separator(full_name);
  if (sep == npos) return full_name;
  // A separator in last place gives a count of 0: for "dir/" that is 4 - 3 - 1.
  return part(full_name, sep + 1, full_name.length() - sep - 1);
}

string_t extract_file_ext(const string_t& full_name) {
  uint32_t dot = last_dot(full_name);
  if (dot == npos) return string_t();
  return part(full_name, dot, full_name.length() - dot);
}

string_t exclude_file_ext(const string_t& full_name) {
  uint32_t dot = last_dot(full_name);
  if (dot == npos) return full_name;
  return part(full_name, 0, dot);
}

string_t correct_path_separators(const string_t& full_name) {
  string_t out(full_name);
  for (uint32_t i = 0; i < out.length(); ++i) {
    if (out.at(i) == '/' || out.at(i) == '\\') out.set_at(i, path_separator);
  }
  return out;
}

bool ends_with_slash(const string_t& text) {
  if (text.empty()) return false;
  char c = text.at(text.length() - 1);
  return c == '/' || c == '\\';
}

string_t with_ending_slash(const string_t& full_name) {
  string_t out(full_name);
  if (!ends_with_slash(out)) out.append(path_separator);
  return out;
}

}  // namespace zelkc
