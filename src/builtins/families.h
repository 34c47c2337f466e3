// Every built-in family's records, in registry order. The driver hands them to
// builtin_registry_t as data, so that engine/ never includes builtins/.
#pragma once

#include <span>

#include "engine/builtin.h"

namespace zelkc {

// Defined at the bottom of each family's unit.
std::span<const builtin_func_t> cpp_functions();          // cpp_deps.cpp
std::span<const builtin_func_t> io_functions();           // io.cpp
std::span<const builtin_func_t> make_functions();         // make.cpp
std::span<const builtin_func_t> str_functions();          // str.cpp
std::span<const builtin_func_t> sys_functions();          // sys.cpp
std::span<const builtin_func_t> file_search_functions();  // file_search.cpp
std::span<const builtin_func_t> utime_functions();        // utime.cpp
std::span<const builtin_func_t> zelkc_functions();        // zelkc.cpp

// All families, in the order given above.
std::span<const std::span<const builtin_func_t>> all_builtin_families();

}  // namespace zelkc
