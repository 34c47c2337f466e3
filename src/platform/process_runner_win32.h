// What the Windows process runner offers beyond process_runner.h, for its tests.
#pragma once

namespace zelkc {

// Hands a console event (CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2 ...) to the
// handler of the runner that lives, as the system does: on a thread of its own, without
// waiting for it. Nothing happens when no runner lives. The tests need it because Wine
// delivers no console event to a program that has no console, and cannot send one to a
// process group.
void deliver_console_event(unsigned long event);

}  // namespace zelkc
