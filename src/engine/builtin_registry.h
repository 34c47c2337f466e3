// builtin_registry_t: the built-in overloads of one run sorted by name, overload resolution
// with its failure report, the signature format and the -api listing. Fed the families'
// record tables and the reset hooks as data by the driver.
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
  builtin_registry_t(std::span<const std::span<const builtin_func_t>> families,
                     std::span<const reset_hook_t> reset_hooks,
                     uint32_t expected_count = builtin_count);
  // Tear down: runs the reset hooks in order.
  ~builtin_registry_t();
  builtin_registry_t(const builtin_registry_t&) = delete;
  builtin_registry_t& operator=(const builtin_registry_t&) = delete;

  uint32_t count() const { return funcs_.count(); }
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
  std::span<const reset_hook_t> reset_hooks_;
};

}  // namespace zelkc
