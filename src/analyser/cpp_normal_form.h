// The include analyser's names: the normal form under which it opens and reports files, and the
// candidate names of an include line, which the walk and the read-ahead must try in one order.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"
#include "core/string_list.h"

namespace zelkc {

// The normal form of a file name (POSIX file names are case-sensitive, so only the separator
// changes: every '\' becomes '/'), in place and as a copy.
inline void cpp_to_normal_form(string_t& name) {
  for (uint32_t i = 0; i < name.length(); ++i) {
    if (name.at(i) == '\\') name.set_at(i, '/');
  }
}

inline string_t cpp_normal_form(const char* name) {
  string_t normal(name);
  cpp_to_normal_form(normal);
  return normal;
}

// A candidate name (in normal form) spelt without the parts that change nothing: "." parts and
// empty ones, and "dir/.." where dir is a directory that is no symbolic link (through a link,
// ".." leads to the parent of its target). The last part, the file's own, stays as written.
// Without this, headers that include one another through "./" or "../" find the same files
// under ever longer names, each a record of its own, until the system refuses the name.
// Callable from several threads (it asks the platform's lstat).
void cpp_drop_redundant_parts(string_t& candidate);

// Calls try_name with each name under which the include line may be found, in the order they
// are tried, until it returns true: next to the including file for "name", then along the
// include paths. Each candidate is built in the caller's buffer, in normal form. True when one
// was taken.
template <typename F>
bool cpp_for_each_candidate(const string_t& including, bool angle, std::string_view name,
                            const string_list_t& include_paths, string_t& candidate, F&& try_name) {
  auto finish = [&candidate, name] {
    candidate.append_bytes(name.data(), static_cast<uint32_t>(name.size()));
    cpp_to_normal_form(candidate);
    cpp_drop_redundant_parts(candidate);
  };
  if (!angle) {
    uint32_t prefix = 0;
    for (uint32_t i = 0; i < including.length(); ++i) {
      char c = including.at(i);
      if (c == ':' || c == '\\' || c == '/') prefix = i + 1;
    }
    candidate.assign_part(including, 0, prefix);
    finish();
    if (try_name(candidate)) return true;
  }
  for (const string_t& path : include_paths) {
    candidate.assign_part(path, 0, path.length());
    finish();
    if (try_name(candidate)) return true;
  }
  return false;
}

}  // namespace zelkc
