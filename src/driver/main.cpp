// zelkc: runs a zelk build script. Everything happens in driver_main; here the outcome becomes
// the process status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/alloc.h"
#include "core/diag.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  // Standard containers run out of memory the same way zelkc's own buffers do.
  std::set_new_handler([] { zelkc::out_of_memory(); });
  // The process ends right after the run, and gives back all the memory at once: the run's
  // tables stay here instead of being freed one block at a time.
  zelkc::run_remains_ptr_t remains;
  int status = zelkc::process_status(zelkc::driver_main(argc, argv, &remains));
  // Output that never reached its file (a full disk, a closed pipe) must not pass as success.
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && status == 0) {
    zelkc::diag("zelkc: cannot write standard output: %s\n",
                std::strerror(errno != 0 ? errno : EIO));
    status = 1;
  }
  // exit, not return: remains is never destroyed, and it still holds the tables while exit runs
  // (a leak checker looks from there and finds them reachable, not lost). Output files were
  // closed at the end of the run; exit flushes and closes the standard streams.
  std::exit(status);
}
