// The C/C++ include analyser: a table of files, the include paths, the walk that scans every
// known file for its include lines (cpp_reader.h) and resolves their names, and the closure
// query. The cpp_ built-ins adapt script values to this interface; one object serves one run.
//
// Threads: every member is called from one thread. run() starts helper threads of its own
// (cpp_read_ahead.h) and joins them before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/growable_array.h"
#include "core/name_index.h"
#include "core/string.h"
#include "core/string_list.h"
#include "platform/file_times.h"

namespace zelkc {
class cpp_scan_cache_t;
}

namespace zelkc {

// One known file. The name (inherited) is the normal form; the record's time fields are what
// the run's file_times_t hands to the make engine.
struct cpp_file_t : file_time_record_t {
  explicit cpp_file_t(const string_t& normal) : file_time_record_t{normal, 0, {}} {}

  uint32_t text_length = 0;              // of name up to its first NUL, as queries list it
  // Direct includes in the order found; not owned. Sized by the walk for the file's include
  // lines: most headers of a large build include one or two others.
  ptr_vec_t<cpp_file_t> dependences{1};
  uint32_t query_mark = 0;               // the last closure query that listed the record
};

class include_analyser_t {
 public:
  // times outlives the analyser; every file the analyser opens is registered there.
  explicit include_analyser_t(file_times_t& times);
  ~include_analyser_t();
  include_analyser_t(const include_analyser_t&) = delete;
  include_analyser_t& operator=(const include_analyser_t&) = delete;

  // Appends a path as given (the caller adds the ending separator).
  void add_include_path(const string_t& path) { include_paths_.append_copy(path); }
  // Makes the file known (under its normal form) unless it already is.
  void add_file(const char* name);

  // Scans every known file, in table order, files found on the way included. False after
  // "cannot open file: %s: %s" for the first file that cannot be read; the files before it
  // keep what they found.
  [[nodiscard]] bool run();

  // The include closure of a known file: direct includes first, then breadth first, each once;
  // the file itself only if a cycle leads back. Empty for an unknown name. The list is reused
  // by the next query.
  const std::vector<const cpp_file_t*>& closure(const char* name);

  // Keeps the include lines of the files scanned in the scan cache file at path
  // (cpp_scan_cache.h), from the next run() on; without it nothing is written anywhere.
  void set_scan_cache(const char* path);
  // Writes the scan cache file if the runs changed it; called at the end of the run. A file
  // that cannot be written is reported ("cannot write scan cache: %s: %s") and left as it was.
  void write_scan_cache();

  // Pins the number of read-ahead threads (tests compare walks with and without them); a
  // negative number gives the choice back to the machine, the default.
  void set_read_ahead_workers(int workers) { read_ahead_workers_ = workers; }

  // Forgets every file and path.
  void clear();

 private:
  class resolver_t;

  cpp_file_t* find(std::string_view normal) const { return index_.find(normal); }
  cpp_file_t& find_or_create(const string_t& normal);

  file_times_t& times_;
  std::vector<std::unique_ptr<cpp_file_t>> files_;  // creation order drives the walk
  name_index_t<cpp_file_t> index_;
  string_list_t include_paths_;
  uint32_t query_count_ = 0;
  int read_ahead_workers_ = -1;
  std::vector<const cpp_file_t*> listed_;
  std::unique_ptr<cpp_scan_cache_t> scan_cache_;
};

}  // namespace zelkc
