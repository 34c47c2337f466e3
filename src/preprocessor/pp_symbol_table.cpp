// pp_symbol_table_t: symbol records, standard include paths and the include search.
#include "preprocessor/pp_symbol_table.h"

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace zelkc {

// Symbols sit in a table keyed by name. define looks the name up before inserting, so a second
// definition hands back the first record and changes nothing. Include directories are stored
// ending in a separator, which lets the search build each candidate by plain concatenation, in the
// order the paths were added.
const pp_symbol_t* pp_symbol_table_t::define(const char* name, const char* value,
                                             const char* source_label, uint32_t line) {
  string_t key(name);
  if (const pp_symbol_t* existing = symbols_.find_record(key)) return existing;
  pp_symbol_t record{key, string_t(value != nullptr ? value : ""), string_t(source_label), line};
  symbols_.insert_if_absent(record);
  return nullptr;
}

const char* pp_symbol_table_t::lookup(const char* name) const {
  string_t key(name);
  uint32_t i = symbols_.find(key);
  // find reports a missing name as count(), an index that must not reach at().
  return i == symbols_.count() ? nullptr : symbols_.at(i).value.text();
}

void pp_symbol_table_t::remove(const char* name) { symbols_.remove(string_t(name)); }

void pp_symbol_table_t::add_include_path(const char* path) {
  size_t n = std::strlen(path);
  if (n == 0) return;
  string_t full(path);
  if (path[n - 1] != '/' && path[n - 1] != '\\') full.append(path_separator);
  include_paths_.append_copy(full);
}

bool pp_symbol_table_t::find_in_include_paths(const char* name, string_t& full_name) const {
  for (const string_t& dir : include_paths_) {
    std::string candidate(dir.view());
    candidate += name;
    // On POSIX a directory opens for reading too; it must not count as found.
    if (platform().is_readable_file(candidate)) {
      // full_name is written only on a hit; a failed search leaves it as it was.
      full_name.assign(candidate.c_str());
      return true;
    }
  }
  return false;
}

}  // namespace zelkc
