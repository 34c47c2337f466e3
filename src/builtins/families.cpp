// The list of built-in families handed to the registry.
#include "builtins/families.h"

namespace zelkc {

std::span<const std::span<const builtin_func_t>> all_builtin_families() {
  static const std::span<const builtin_func_t> families[] = {
      cpp_functions(), io_functions(),          make_functions(),  str_functions(),
      sys_functions(), file_search_functions(), utime_functions(), zelkc_functions(),
  };
  return families;
}

}  // namespace zelkc
