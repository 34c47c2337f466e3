// The command runner the make engine uses for build commands (sys_run shares its stop rule).
// Commands go through platform().run_shell, which flushes stdout and stderr first.
#pragma once

#include <cstdint>

namespace zelkc {

struct run_context_t;

// Status of the command: its exit code, 128 + N when a signal N killed it, -1 when no shell
// could be started.
[[nodiscard]] int32_t run_command(const char* command);

// True for the statuses of a command the user interrupted (SIGINT 130, SIGQUIT 131).
bool is_interrupt_status(int32_t status);

// When status is an interrupt status, ends the run at once with that status after closing
// the run's output files and flushing the standard streams; otherwise returns. Called after
// the caller has handled the failing command (the make engine removes its target first).
void stop_if_interrupted(run_context_t& run, int32_t status);

}  // namespace zelkc
