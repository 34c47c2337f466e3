// Diagnostics: every message zelkc prints to standard error goes through these helpers, so
// tests can capture the complete text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#if defined(__GNUC__)
#define ZELKC_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ZELKC_PRINTF(fmt, args)
#endif

namespace zelkc {

// Writes the formatted text to the diagnostic sink (standard error by default).
void diag(const char* format, ...) ZELKC_PRINTF(1, 2);
void vdiag(const char* format, va_list args);
// Writes the position prefix "%s: %u: " and then the formatted text.
void diag_at(const char* file, unsigned line, const char* format, ...) ZELKC_PRINTF(3, 4);
// Writes count bytes as they are (NULs included) to the sink, after the same flush of standard
// output that every message gets, and flushes the sink.
void diag_write(const char* bytes, size_t count);

// Flushes standard output. A failed write loses its text, and the C library then forgets why:
// a later flush finds nothing to write and succeeds. So the first failure's errno is kept for
// the end-of-run check, and the stream's error flag is cleared, so that the next failed write
// can tell its errno if this one could not (a write inside printf that failed meanwhile).
void flush_stdout();
// Whether a write to standard output has failed so far (flush_stdout first, to include the
// text still buffered), and the errno of the first failure that told one (0 if none did).
bool stdout_write_failed();
int stdout_write_errno();

// Collects diagnostics in memory for the lifetime of the object (tests), instead of
// standard error or the capture it replaces.
class scoped_diag_capture_t {
 public:
  scoped_diag_capture_t();
  ~scoped_diag_capture_t();
  scoped_diag_capture_t(const scoped_diag_capture_t&) = delete;
  scoped_diag_capture_t& operator=(const scoped_diag_capture_t&) = delete;
  // Everything written so far (up to a first NUL, as a C string).
  const char* text() const { return text_.c_str(); }

 private:
  std::string* previous_;
  std::string text_;
};

}  // namespace zelkc
