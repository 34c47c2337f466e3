// Checked allocation: the single place where running out of memory is handled.
#include "core/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zelkc {

// Any thread may run out: _Exit leaves the other threads' objects alone, where exit would
// destroy them under their feet; the streams are flushed first, as exit would. A second
// thread that runs out meanwhile waits here for the end, so the message comes once.
void out_of_memory() {
  static std::mutex once;
  once.lock();  // never unlocked
  std::fflush(nullptr);
  std::fputs("zelkc: out of memory\n", stderr);
  std::_Exit(125);
}

void* checked_malloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) out_of_memory();
  return p;
}

}  // namespace zelkc
