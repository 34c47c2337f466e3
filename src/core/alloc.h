// Checked allocation for the core containers: running out of memory ends the process with
// one clear message, so no caller has to handle a null buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zelkc {

// Allocates size bytes with malloc; on failure prints "zelkc: out of memory" to standard
// error and exits with status 125. Never returns null.
[[nodiscard]] void* checked_malloc(size_t size);
[[noreturn]] void out_of_memory();

// Narrows a size to the 32-bit fields the containers keep; a size that does not fit is
// treated as running out of memory, since no buffer of that size could be managed.
inline uint32_t to_u32(size_t n) {
  if (n > std::numeric_limits<uint32_t>::max()) out_of_memory();
  return static_cast<uint32_t>(n);
}

}  // namespace zelkc
