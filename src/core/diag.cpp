// Diagnostics sink.
#include "core/diag.h"

#include <cstdlib>

namespace zelkc {

namespace {
FILE* sink = nullptr;
}

FILE* diag_sink() { return sink != nullptr ? sink : stderr; }

void vdiag(const char* format, va_list args) { std::vfprintf(diag_sink(), format, args); }

void diag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, args);
  va_end(args);
}

void diag_at(const char* file, unsigned line, const char* format, ...) {
  std::fprintf(diag_sink(), "%s: %u: ", file, line);
  va_list args;
  va_start(args, format);
  vdiag(format, args);
  va_end(args);
}

scoped_diag_capture_t::scoped_diag_capture_t() : previous_(sink) {
  memory_ = open_memstream(&buffer_, &size_);
  sink = memory_;
}

scoped_diag_capture_t::~scoped_diag_capture_t() {
  sink = previous_;
  std::fclose(memory_);
  std::free(buffer_);
}

const char* scoped_diag_capture_t::text() {
  std::fflush(memory_);
  return buffer_ != nullptr ? buffer_ : "";
}

}  // namespace zelkc
