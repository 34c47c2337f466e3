// The stop rule of sys_run: its command runs through system(), which ignores SIGINT and SIGQUIT
// in zelkc while the command runs, so a command the user interrupted with Ctrl-C (or Ctrl-\)
// ends the whole run, as it would in a shell script.
#include "builtins/command_runner.h"

#include <cstdio>
#include <cstdlib>

#include "builtins/run_context.h"
#include "core/diag.h"
#include "platform/platform.h"

namespace zelkc {

namespace {
constexpr int32_t status_sigint = 128 + 2;
constexpr int32_t status_sigquit = 128 + 3;
}  // namespace

bool is_interrupt_status(int32_t status) {
  return status == status_sigint || status == status_sigquit;
}

void stop_if_interrupted(run_context_t& run, int32_t status) {
  if (!is_interrupt_status(status)) return;
  run.io_files.close_all();
  flush_stdout();
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace zelkc
