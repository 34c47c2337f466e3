// What the process runners' tests share: driving a runner through a list of commands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/process_runner.h"

namespace zelkc {

// Runs commands one per free slot and waits for all of them; results in the order given.
inline std::vector<finished_command_t> run_all(process_runner_t& runner,
                                               const std::vector<std::string>& commands) {
  std::vector<finished_command_t> results(commands.size());
  std::vector<finished_command_t> done;
  size_t next = 0;
  size_t finished = 0;
  while (finished < commands.size()) {
    while (next < commands.size() && runner.has_free_slot()) {
      runner.start(commands[next], next);
      ++next;
    }
    runner.wait(done);
    for (finished_command_t& f : done) {
      results[f.tag] = std::move(f);
      ++finished;
    }
    done.clear();
  }
  return results;
}

}  // namespace zelkc
