// The io_ built-ins: printing to the standard streams and to output files known to scripts
// by "io_file:%d" descriptors, and the run's table of open output files. Records and
// io_functions() at the bottom of io.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/named_table.h"
#include "core/string.h"
#include "engine/builtin.h"

namespace zelkc {

// One open file; the record that holds the stream closes it.
struct io_file_t {
  string_t name;  // the descriptor, io_file:N
  FILE* stream = nullptr;
  string_t path;  // as the script gave it, for the message of a failed close at the end

  io_file_t(const string_t& descriptor, FILE* f, const string_t& p)
      : name(descriptor), stream(f), path(p) {}
  io_file_t(io_file_t&& other) noexcept : name(other.name), stream(other.stream), path(other.path) {
    other.stream = nullptr;
  }
  io_file_t(const io_file_t&) = delete;
  io_file_t& operator=(const io_file_t&) = delete;
  ~io_file_t() {
    if (stream != nullptr) std::fclose(stream);  // fclose flushes first
  }
  // Flushes and closes; 0, or the errno of the failure (fclose reports a failed flush).
  int close();
};

// The output files a run's script has open.
struct io_files_t {
  named_table_t<io_file_t> table{32};
  // Never lowered, so a descriptor is never handed out twice in a run.
  int32_t descriptor_counter = 0;

  io_files_t() = default;
  io_files_t(const io_files_t&) = delete;
  io_files_t& operator=(const io_files_t&) = delete;
  ~io_files_t() { close_all(); }

  // Flushes and closes every file still open, as the end of the run does. Nobody is left to
  // read a result then: each file whose text could not all be written is named in
  // "io_file_close: cannot write file '%s': %s\n" (the name the script opened, the error
  // text), and the answer is false.
  bool close_all();
  unsigned count() const { return table.count(); }
};

builtin_done_t io_print(run_context_t& run, const builtin_args_t& args, builtin_result_t& result);
builtin_done_t io_print_err(run_context_t& run, const builtin_args_t& args,
                            builtin_result_t& result);
// The two-parameter io_print: (file_descriptor, s).
builtin_done_t io_print_file(run_context_t& run, const builtin_args_t& args,
                             builtin_result_t& result);
builtin_done_t io_file_open(run_context_t& run, const builtin_args_t& args,
                            builtin_result_t& result);
builtin_done_t io_file_create(run_context_t& run, const builtin_args_t& args,
                              builtin_result_t& result);
builtin_done_t io_file_close(run_context_t& run, const builtin_args_t& args,
                             builtin_result_t& result);

}  // namespace zelkc
