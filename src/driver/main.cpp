// zelkc: runs a zelk build script. Everything happens in driver_main; here the outcome becomes
// the process status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "core/alloc.h"
#include "core/diag.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace {

std::terminate_handler default_terminate = nullptr;

// An allocation failure that no new-handler saw (an array length no allocator can serve, a
// failure on a helper thread that no one catches) is running out of memory like any other.
void on_terminate() {
  if (std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      zelkc::out_of_memory();
    } catch (...) {
    }
  }
  if (default_terminate != nullptr) default_terminate();
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  zelkc::guard_standard_descriptors();
  // Standard containers run out of memory the same way zelkc's own buffers do.
  std::set_new_handler([] { zelkc::out_of_memory(); });
  default_terminate = std::set_terminate(on_terminate);
  // The process ends right after the run, and gives back all the memory at once: the run's
  // tables stay here instead of being freed one block at a time.
  zelkc::run_remains_ptr_t remains;
  int status = zelkc::process_status(zelkc::driver_main(argc, argv, &remains));
  // Output that never reached its file (a full disk, a closed pipe) must not pass as success.
  zelkc::flush_stdout();
  if (zelkc::stdout_write_failed() && status == 0) {
    int error = zelkc::stdout_write_errno();
    zelkc::diag("zelkc: cannot write standard output: %s\n",
                std::strerror(error != 0 ? error : EIO));
    status = 1;
  }
  // exit, not return: remains is never destroyed, and it still holds the tables while exit runs
  // (a leak checker looks from there and finds them reachable, not lost). Output files were
  // closed at the end of the run; exit flushes and closes the standard streams.
  std::exit(status);
}
