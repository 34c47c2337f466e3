// Checked allocation: the single place where running out of memory is handled.
#include "core/alloc.h"

#include <cstdio>
#include <cstdlib>

namespace zelkc {

void out_of_memory() {
  std::fflush(stdout);
  std::fputs("zelkc: out of memory\n", stderr);
  std::exit(125);
}

void* checked_malloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) out_of_memory();
  return p;
}

}  // namespace zelkc
