// The C/C++ include analyser: the process-wide file table and include paths behind the cpp_
// built-ins (cpp_deps.cpp). The scan of a single file is cpp_reader.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/growable_array.h"
#include "core/string.h"
#include "core/string_list.h"
#include "platform/platform.h"

namespace zelkc {

struct cpp_file_t {
  string_t name;                         // normal form: every '\' turned into '/', case kept
  uint32_t text_length = 0;              // of name up to its first NUL, as queries list it
  ptr_vec_t<cpp_file_t> dependences{8};  // direct includes in the order found; not owned
  uint32_t query_mark = 0;               // the last closure query that listed the record
  // The fs_generation in which the analyser last opened the file under this very name (0:
  // never, or its last attempt failed), and the modification time it saw then.
  uint64_t opened_in = 0;
  file_time_t opened_mtime;
};

// True, with the modification time, when the analyser opened a file under exactly this name
// in the current fs_generation: then a stat of the name would answer the same, so the make
// engine need not ask again.
bool cpp_opened_file_time(std::string_view name, file_time_t& mtime);

// Pins the number of threads that read ahead for the walk (tests compare walks with and
// without them); a negative number gives the choice back to the machine, the default.
void cpp_set_read_ahead_workers(int workers);

// The normal form of a file name (POSIX file names are case-sensitive, so only the
// separator changes: every '\' becomes '/'), in place and as a copy.
void cpp_to_normal_form(string_t& name);
string_t cpp_normal_form(const char* name);

// A candidate name (in normal form) spelt without the parts that change nothing: "." parts and
// empty ones, and "dir/.." where dir is a directory that is no symbolic link (through a link,
// ".." leads to the parent of its target). The last part, the file's own, stays as written.
// Without this, headers that include one another through "./" or "../" find the same files
// under ever longer names, each a record of its own, until the system refuses the name.
void cpp_drop_redundant_parts(string_t& candidate);

}  // namespace zelkc
