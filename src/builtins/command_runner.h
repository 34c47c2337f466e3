// The stop rule of sys_run, whose command goes through platform().run_shell (system()). Build
// commands go through the platform's process runner instead (make.cpp), which watches for the
// stop signals zelkc itself receives.
#pragma once

#include <cstdint>

namespace zelkc {

struct run_context_t;

// True for the statuses of a command the user interrupted (SIGINT 130, SIGQUIT 131).
bool is_interrupt_status(int32_t status);

// When status is an interrupt status, ends the run at once with that status after closing
// the run's output files and flushing the standard streams; otherwise returns. Called after
// the caller has handled the failing command (the make engine removes its target first).
void stop_if_interrupted(run_context_t& run, int32_t status);

}  // namespace zelkc
