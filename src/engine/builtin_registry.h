// builtin_registry_t: the built-in overloads of one run sorted by name, overload resolution
// with its failure report, the signature format and the -api listing. Fed the families'
// record tables as data by the driver, with the run's state that call nodes hand to handlers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "core/growable_array.h"
#include "engine/builtin.h"

namespace zelkc {

class builtin_registry_t {
 public:
  static constexpr uint32_t not_found = UINT32_MAX;

  // The number of overloads a complete zelkc registers.
  static constexpr uint32_t builtin_count = 61;

  // Inserts every record of every family, in order; overloads of one name keep the order
  // in which they were given. A total other than expected_count is a build fault: it is
  // reported and the process aborts (tests of the registry pass their own table's size).
  // run is not owned and outlives every tree built over the registry; it may be null where no
  // handler is ever called (-api, compile only).
  builtin_registry_t(std::span<const std::span<const builtin_func_t>> families, run_context_t* run,
                     uint32_t expected_count = builtin_count);
  builtin_registry_t(const builtin_registry_t&) = delete;
  builtin_registry_t& operator=(const builtin_registry_t&) = delete;

  uint32_t count() const { return funcs_.count(); }
  run_context_t* run() const { return run_; }
  // Index of the first overload of that name, or not_found.
  uint32_t find_first(const char* name) const;
  // The next overload of the same name, or not_found.
  uint32_t next_overload(uint32_t index) const;
  const builtin_func_t& item(uint32_t index) const { return *funcs_.at(index); }
  // The first overload whose parameters match the arguments' static types, or null after
  // printing the "no appropriate function found" report at file and line. The name must
  // exist.
  const builtin_func_t* resolve(const char* name, const builtin_args_t& args, const char* file,
                                unsigned line) const;

  // "string\nname( string a, string[] b );\n" and the like, as the API listing shows it.
  static std::string signature_text(const builtin_func_t& func);
  static void print_signature(const builtin_func_t& func, FILE* out);
  void print_api(FILE* out) const;

 private:
  ptr_vec_t<const builtin_func_t> funcs_;
  run_context_t* run_;
};

}  // namespace zelkc
