// Expected paths in tests, written with '/' where zelkc writes its separator and turned into
// what this build writes ('\' on Windows). Header-only; tests alone include it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zelkc::test {

// The separator this build writes, as a string.
inline std::string sep() { return std::string(1, path_separator); }

// The text with every '/' turned into the separator this build writes.
inline std::string native(std::string text) {
  for (char& c : text) {
    if (c == '/') c = path_separator;
  }
  return text;
}

inline std::vector<std::string> native(std::vector<std::string> texts) {
  for (std::string& t : texts) t = native(std::move(t));
  return texts;
}

// The short form for tables of paths.
inline std::vector<std::string> n(std::vector<std::string> texts) {
  return native(std::move(texts));
}

}  // namespace zelkc::test
