// Diagnostics sink: standard error, or the innermost scoped capture's text.
#include "core/diag.h"

#include <cerrno>
#include <cstdio>

namespace zelkc {

namespace {

std::string* capture = nullptr;

// What became of the process's standard output: it lives as long as the stream itself.
bool stdout_failed = false;
int stdout_errno = 0;

// Standard output is buffered when it goes to a file or a pipe, standard error is not: without
// this, a log that holds both shows a message before the output that led to it.
void flush_output_before_message() {
  if (capture == nullptr) flush_stdout();
}

void append_formatted(std::string& out, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return;
  size_t start = out.size();
  out.resize(start + static_cast<size_t>(length) + 1);
  std::vsnprintf(out.data() + start, static_cast<size_t>(length) + 1, format, args);
  out.resize(start + static_cast<size_t>(length));
}

}  // namespace

void flush_stdout() {
  // A write can fail inside the call that wrote, leaving nothing for the flush to fail on (the
  // C runtime of Windows writes to a character device unbuffered): its errno is still there,
  // because zelkc flushes right after each of its outputs.
  const int write_error = std::ferror(stdout) != 0 ? errno : 0;
  errno = 0;
  bool flush_failed = std::fflush(stdout) != 0;
  int error = errno;
  if (!flush_failed && std::ferror(stdout) == 0) return;
  stdout_failed = true;
  if (stdout_errno == 0) stdout_errno = flush_failed ? error : write_error;
  std::clearerr(stdout);
}

bool stdout_write_failed() { return stdout_failed; }

int stdout_write_errno() { return stdout_errno; }

void vdiag(const char* format, va_list args) {
  flush_output_before_message();
  if (capture != nullptr) {
    append_formatted(*capture, format, args);
  } else {
    std::vfprintf(stderr, format, args);
  }
}

void diag_write(const char* bytes, size_t count) {
  flush_output_before_message();
  if (capture != nullptr) {
    capture->append(bytes, count);
  } else {
    std::fwrite(bytes, 1, count, stderr);
    std::fflush(stderr);
  }
}

void diag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, args);
  va_end(args);
}

void diag_at(const char* file, unsigned line, const char* format, ...) {
  diag("%s: %u: ", file, line);
  va_list args;
  va_start(args, format);
  vdiag(format, args);
  va_end(args);
}

scoped_diag_capture_t::scoped_diag_capture_t() : previous_(capture) { capture = &text_; }

scoped_diag_capture_t::~scoped_diag_capture_t() { capture = previous_; }

}  // namespace zelkc
