// Process entry of zelkc: help check, options from ZELK4, the command line and response files,
// then the run step. main.cpp only hands over the arguments and exits with the result.
#pragma once

#include <cstdint>
#include <memory>

namespace zelkc {

class pp_symbol_table_t;
struct driver_options_t;
struct script_inputs_t;

// Exit statuses of the stages; anything else comes from the script.
constexpr int32_t status_env_error = 1;
constexpr int32_t status_cmd_line_error = 2;
constexpr int32_t status_preprocess_failed = 3;
constexpr int32_t status_help = 5;
// Output the script wrote never reached its file (and nothing else failed).
constexpr int32_t status_output_lost = 1;

// The script run when no -f or -sf is given; without it and without arguments, the help.
constexpr const char* default_input_file = "default.4zk";

// What a run holds at its end (the node graph, the include analyser's tables, the program
// tree), handed over whole instead of freed; run_step.cpp defines it.
struct run_remains_t;
struct run_remains_deleter_t {
  void operator()(run_remains_t* remains) const;
};
using run_remains_ptr_t = std::unique_ptr<run_remains_t, run_remains_deleter_t>;

// The whole run; returns the status of the first failing stage, or the script's exit code.
// Without keep (tests, which run many runs in one process) the run frees everything it made.
// With keep, output files are closed as always, but the rest goes to *keep untouched: a
// process that ends right after the run gets it all back at once, whereas freeing a large
// build's tables block by block costs a noticeable share of a no-op build.
int32_t driver_main(int argc, const char* const* argv, run_remains_ptr_t* keep = nullptr);

// Every option source in its order (ZELK4, the command line, the response files) into the
// symbols and the shared options, the script arguments and the recorded command line into
// inputs: 0, or status_env_error or status_cmd_line_error after the messages. What run_step
// is given.
int32_t driver_read_options(int argc, const char* const* argv, pp_symbol_table_t& symbols,
                            driver_options_t& shared, script_inputs_t& inputs);

// A script's exit code as a process status: its low 8 bits, except that a failure whose low
// bits are 0 still exits with 1.
int process_status(int32_t code);

}  // namespace zelkc
