// The run step: options -> input -> preprocessed text -> -pre dump or compile and run.
#include "driver/run_step.h"

#include <cstdio>
#include <memory>

#include "builtins/families.h"
#include "builtins/run_context.h"
#include "core/diag.h"
#include "driver/driver.h"
#include "engine/builtin_registry.h"
#include "make/build_plan.h"
#include "platform/platform.h"
#include "preprocessor/pp_text.h"
#include "preprocessor/preprocess.h"
#include "script/compile_and_run.h"

namespace zelkc {

namespace {

// The input file: -f as written, else -sf found in the standard include paths, else
// default.4zk. False after printing why there is none.
bool choose_input(const driver_options_t& options, const pp_symbol_table_t& symbols,
                  string_t& input) {
  if (options.file.is_present()) {
    input = options.file.value();
    return true;
  }
  if (options.search_file.is_present()) {
    if (symbols.find_in_include_paths(options.search_file.value(), input)) return true;
    diag("%s: not found\n", options.search_file.value());
    return false;
  }
  if (platform().is_readable_file(default_input_file)) {
    input = default_input_file;
    return true;
  }
  diag("no input file\n");
  return false;
}

}  // namespace

// Members in the order they are made; destroyed in reverse, which is the end of a run: the
// program tree, the registry, then the run's state (output files closed first).
struct run_remains_t {
  std::unique_ptr<run_context_t> run = std::make_unique<run_context_t>();
  std::unique_ptr<builtin_registry_t> registry;
  program_t program;
};

void run_remains_deleter_t::operator()(run_remains_t* remains) const { delete remains; }

namespace {

// Ends the run on every way out of run_step: frees everything, or closes the output files and
// hands the rest over.
class run_end_t {
 public:
  explicit run_end_t(run_remains_ptr_t* keep) : keep_(keep) {}
  run_end_t(const run_end_t&) = delete;
  run_end_t& operator=(const run_end_t&) = delete;
  ~run_end_t() {
    if (keep_ == nullptr) return;
    remains_->run->end_files();
    *keep_ = std::move(remains_);
  }

  run_remains_t& remains() { return *remains_; }
  // Where compile_and_run leaves the program tree: nowhere when it is to be freed at once.
  program_t* program() { return keep_ != nullptr ? &remains_->program : nullptr; }

 private:
  run_remains_ptr_t* keep_;
  run_remains_ptr_t remains_{new run_remains_t};
};

}  // namespace

build_settings_t driver_options_t::build_settings() const {
  build_settings_t settings;
  if (jobs.is_present()) settings.jobs = jobs.value() == 0 ? processor_count() : jobs.value();
  settings.keep_going = keep_going.is_present();
  settings.dry_run = dry_run.is_present();
  settings.explain = explain.is_present();
  return settings;
}

int32_t run_step(const driver_options_t& options, pp_symbol_table_t& symbols,
                 const script_inputs_t& inputs, run_remains_ptr_t* keep) {
  // Declared first so that they are destroyed last, after the text and the program tree, on
  // every return below.
  run_end_t end(keep);
  run_context_t& run = *end.remains().run;
  run.build = options.build_settings();
  if (options.scan_cache.is_present()) run.analyser.set_scan_cache(options.scan_cache.value());
  for (const script_inputs_t::arg_t& arg : inputs.args) {
    if (arg.append) {
      run.zelkc.append_arg(arg.name.c_str(), arg.value.c_str());
    } else {
      run.zelkc.set_arg(arg.name.c_str(), arg.value.c_str());
    }
  }
  for (const string_t& word : inputs.recorded_cmd_line)
    run.zelkc.record_cmd_line_word(word.c_str());
  end.remains().registry = std::make_unique<builtin_registry_t>(all_builtin_families(), &run);
  builtin_registry_t& registry = *end.remains().registry;

  if (options.api.is_present()) {
    registry.print_api(stdout);
    return 0;
  }
  // -compdb and -graph describe the builds instead of running them. Their files are opened
  // before anything runs, so a path that cannot be written stops the run at once.
  build_plan_t plan;
  plan_files_t plan_files;
  bool planning = options.compdb.is_present() || options.graph.is_present();
  if (planning) {
    if (!plan_files.open(options.compdb.is_present() ? options.compdb.value() : nullptr,
                         options.graph.is_present() ? options.graph.value() : nullptr)) {
      return status_cmd_line_error;
    }
    run.build.plan = &plan;
  }
  string_t input;
  if (!choose_input(options, symbols, input)) return status_cmd_line_error;
  run.zelkc.main_file = input;

  pp_text_t text;
  if (preprocess_main_file(input.c_str(), symbols, text) != 0) return status_preprocess_failed;
  if (options.pre.is_present()) {
    dump_pp_text(text, stdout);
    return 0;
  }
  int32_t status =
      compile_and_run(text, registry, options.compile_only.is_present(), end.program());
  // Files the script left open are completed here, before the run's end would close them, so
  // that text lost on the way fails the run like lost standard output.
  bool files_written = run.io_files.close_all();
  // A description that never reached its file must not pass for success.
  if (planning && !plan_files.write(plan) && status == 0) return 1;
  if (status != 0) return status;
  if (run.zelkc.exit_code == 0 && !files_written) return status_output_lost;
  return run.zelkc.exit_code;
}

}  // namespace zelkc
