// The include analyser's names: the normal form under which it opens and reports files, and the
// candidate names of an include line, which the walk and the read-ahead must try in one order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/string.h"
#include "core/string_list.h"
#include "platform/platform.h"

namespace zelkc {

// The normal form of a file name, in place and as a copy: every separator becomes the one this
// platform writes and, where file names have no case, letters are lower-cased (normal_form_char).
// So POSIX turns every '\' into '/' and keeps the case; Windows turns every '/' into '\' and
// Src/Main.CPP into src\main.cpp.
inline void cpp_to_normal_form(string_t& name) {
  if constexpr (path_separator == '/' && !file_names_fold_case) {
    // Only a backslash changes: found by memchr, as most names hold none.
    const char* text = name.text();
    uint32_t length = name.length();
    for (const void* at = std::memchr(text, '\\', length); at != nullptr;) {
      uint32_t i = static_cast<uint32_t>(static_cast<const char*>(at) - text);
      name.set_at(i, '/');
      at = std::memchr(text + i + 1, '\\', length - i - 1);
    }
  } else {
    for (uint32_t i = 0; i < name.length(); ++i) {
      const char c = name.at(i);
      const char normal = normal_form_char(c);
      if (normal != c) name.set_at(i, normal);
    }
  }
}

// True when the name is its own normal form (up to its first NUL, as the analyser keeps names).
inline bool cpp_is_normal_form(std::string_view name) {
  for (char c : name) {
    if (normal_form_char(c) != c) return false;
  }
  return true;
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

// The length of a file name's folder part: up to and including its last separator (or drive
// colon), 0 when it has none.
inline uint32_t cpp_folder_length(const string_t& name) {
  uint32_t length = name.length();
  for (; length > 0; --length) {
    char c = name.at(length - 1);
    if (c == ':' || c == '\\' || c == '/') break;
  }
  return length;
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
    cpp_drop_redundant_parts(candidate);
  };
  if (!angle) {
    candidate.assign_part(including, 0, cpp_folder_length(including));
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
