// run_context_t: everything one run of a script holds while it runs, created and owned by the
// run step and handed to every built-in handler. Nothing of a run outlives it: a process may
// run several scripts one after another (tests do), and the second sees no trace of the first.
#pragma once

#include "analyser/cpp_analyser.h"
#include "builtins/io.h"
#include "builtins/zelkc.h"
#include "make/build_settings.h"
#include "make/make_graph.h"
#include "platform/file_times.h"
#include "platform/runner_choice.h"

namespace zelkc {

struct run_context_t {
  run_context_t() = default;
  run_context_t(const run_context_t&) = delete;
  run_context_t& operator=(const run_context_t&) = delete;
  // The end of the run: output files are flushed and closed first (their data must reach
  // the disk whatever else happens), then the scan cache is written, then the node graph
  // goes, then the analyser's files and paths.
  ~run_context_t() {
    end_files();
    make.clear();
    analyser.clear();
  }
  // The part of the end that touches files; a run whose tables are left to the process's
  // end (driver_main's keep) does only this.
  void end_files() {
    io_files.close_all();
    analyser.write_scan_cache();
  }

  // Declared first, destroyed last: both engines refer to it.
  file_times_t file_times;
  include_analyser_t analyser{file_times};
  make_graph_t make{file_times};
  io_files_t io_files;
  zelkc_stores_t zelkc;
  build_settings_t build;  // -j, -k, -n, -explain
  // Made at the run's first build command, kept for the rest of the run.
  runner_choice_t runner_choice;
};

}  // namespace zelkc
