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
