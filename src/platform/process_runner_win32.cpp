// Windows process runner, NOT the parallel one: it runs one command at a time through the C
// library's command interpreter (cmd /c, as system and _popen start it), whatever -j asks
// for. start() runs its command to the end before it returns, with standard output and
// standard error joined (cmd's "2>&1") into what wait() reports; has_free_slot() is true only
// when nothing is waiting to be reported, so the scheduler never has two commands at once.
// Not done yet: commands side by side, the jobserver, direct start without cmd, and stop
// signals (Ctrl-C and Ctrl-Break reach the commands through the console and end them; zelkc
// records none, so interrupt_signal() always answers 0).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/diag.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

namespace zelkc {

namespace {

void flush_before_command() {
  flush_stdout();
  std::fflush(stderr);
}

class win32_sequential_runner_t final : public process_runner_t {
 public:
  bool has_free_slot() override { return finished_.empty(); }

  void start(const std::string& command, uint64_t tag) override {
    flush_before_command();
    finished_command_t done;
    done.tag = tag;
    const std::string joined = command + " 2>&1";
    FILE* pipe = ::_popen(joined.c_str(), "rb");
    if (pipe == nullptr) {
      done.status = status_no_shell;
    } else {
      char buffer[4096];
      size_t count = 0;
      while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        done.output.append(buffer, count);
      // _pclose gives the interpreter's exit code as it is: Windows has no signals to encode.
      done.status = ::_pclose(pipe);
    }
    fs_changed();
    finished_.push_back(std::move(done));
  }

  size_t running() const override { return finished_.size(); }

  void wait(std::vector<finished_command_t>& done) override { take_all(done); }

  void stop_all(std::vector<finished_command_t>& done) override { take_all(done); }

  int run_attached(const std::string& command) override {
    return native_platform().run_shell(command);
  }

  int interrupt_signal() override { return 0; }

 private:
  void take_all(std::vector<finished_command_t>& done) {
    for (finished_command_t& f : finished_) done.push_back(std::move(f));
    finished_.clear();
  }

  std::vector<finished_command_t> finished_;
};

}  // namespace

std::unique_ptr<process_runner_t> new_system_process_runner(const runner_options_t&) {
  return std::make_unique<win32_sequential_runner_t>();
}

}  // namespace zelkc
