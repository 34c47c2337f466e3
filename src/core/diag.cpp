// Diagnostics sink.
#include "core/diag.h"

#include <cerrno>
#include <cstdlib>

namespace zelkc {

namespace {
FILE* sink = nullptr;
}

FILE* diag_sink() { return sink != nullptr ? sink : stderr; }

namespace {
// What became of the process's standard output: it lives as long as the stream itself.
bool stdout_failed = false;
int stdout_errno = 0;

// Standard output is buffered when it goes to a file or a pipe, standard error is not: without
// this, a log that holds both shows a message before the output that led to it.
void flush_output_before_message() {
  if (diag_sink() == stderr) flush_stdout();
}
}  // namespace

void flush_stdout() {
  errno = 0;
  bool flush_failed = std::fflush(stdout) != 0;
  int error = errno;
  if (!flush_failed && std::ferror(stdout) == 0) return;
  stdout_failed = true;
  // Only a failed fflush leaves its own errno; a flag set by an earlier write does not.
  if (flush_failed && stdout_errno == 0) stdout_errno = error;
  std::clearerr(stdout);
}

bool stdout_write_failed() { return stdout_failed; }

int stdout_write_errno() { return stdout_errno; }

void vdiag(const char* format, va_list args) {
  flush_output_before_message();
  std::vfprintf(diag_sink(), format, args);
}

void diag_write(const char* bytes, size_t count) {
  flush_output_before_message();
  std::fwrite(bytes, 1, count, diag_sink());
  std::fflush(diag_sink());
}

void diag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, args);
  va_end(args);
}

void diag_at(const char* file, unsigned line, const char* format, ...) {
  flush_output_before_message();
  std::fprintf(diag_sink(), "%s: %u: ", file, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(diag_sink(), format, args);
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
