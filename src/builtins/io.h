// The io_ built-ins: printing to the standard streams and to output files known to scripts
// by "io_file:%d" descriptors. Records and io_functions()/io_reset() at the bottom of io.cpp.
#pragma once

#include "engine/builtin.h"

namespace zelkc {

void io_print(const builtin_args_t& args, builtin_result_t& result);
void io_print_err(const builtin_args_t& args, builtin_result_t& result);
// The two-parameter io_print: (file_descriptor, s).
void io_print_file(const builtin_args_t& args, builtin_result_t& result);
void io_file_open(const builtin_args_t& args, builtin_result_t& result);
void io_file_create(const builtin_args_t& args, builtin_result_t& result);
void io_file_close(const builtin_args_t& args, builtin_result_t& result);

// Number of files open now (tests).
unsigned io_open_file_count();

}  // namespace zelkc
