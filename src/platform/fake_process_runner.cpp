// The fake platform's process runner: commands start, end and print as fake_platform_t
// scripts them, on a clock of steps, so that a scheduler's order and limits can be tested
// without a process.
#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/process_runner.h"
#include "platform/runner_choice.h"

namespace zelkc {

class fake_process_runner_t final : public process_runner_t {
 public:
  fake_process_runner_t(fake_platform_t& platform, const runner_options_t& options)
      : platform_(platform), slots_(std::max(1u, options.slots)), choice_(options.choice) {
    platform_.last_runner_options_ = options;
  }

  bool has_free_slot() override { return running_.size() < slots_; }

  void start(const std::string& command, uint64_t tag) override {
    if (!begin(command)) {
      finished_command_t f;
      f.tag = tag;
      f.status = status_no_shell;
      unstarted_.push_back(std::move(f));
      return;
    }
    entry_t e;
    e.command = command;
    e.tag = tag;
    auto duration = platform_.durations_.find(command);
    e.end_step = step_ + (duration != platform_.durations_.end() ? duration->second : 1);
    e.stopped_only = platform_.interrupts_.count(command) != 0;
    running_.push_back(std::move(e));
    platform_.max_running_ = std::max(platform_.max_running_, running_.size());
  }

  size_t running() const override { return running_.size() + unstarted_.size(); }

  void wait(std::vector<finished_command_t>& done) override {
    if (!unstarted_.empty()) {
      for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
      unstarted_.clear();
      return;
    }
    if (signal_ != 0) return;
    uint64_t next = 0;
    bool any = false;
    for (const entry_t& e : running_) {
      if (e.stopped_only) continue;
      if (!any || e.end_step < next) next = e.end_step;
      any = true;
    }
    if (!any) return;
    step_ = std::max(step_, next);
    std::vector<entry_t> still;
    for (entry_t& e : running_) {
      if (e.stopped_only || e.end_step != step_) {
        still.push_back(std::move(e));
        continue;
      }
      done.push_back(finish(e.command, e.tag, end(e.command)));
    }
    running_ = std::move(still);
  }

  void stop_all(std::vector<finished_command_t>& done) override {
    for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
    unstarted_.clear();
    int status = interrupt_exit_status(signal_ != 0 ? signal_ : SIGTERM);
    for (const entry_t& e : running_) done.push_back(finish(e.command, e.tag, status));
    running_.clear();
  }

  int run_attached(const std::string& command) override {
    if (signal_ != 0) return interrupt_exit_status(signal_);
    if (!begin(command)) return status_no_shell;
    platform_.max_running_ = std::max<size_t>(platform_.max_running_, 1);
    if (platform_.interrupts_.count(command) != 0) return interrupt_exit_status(signal_);
    return end(command);
  }

  int interrupt_signal() override { return signal_; }

 private:
  struct entry_t {
    std::string command;
    uint64_t tag = 0;
    uint64_t end_step = 0;
    bool stopped_only = false;  // an interrupt came with it: it ends only when stopped
  };

  // False when nothing starts: white space alone under the direct runner.
  bool begin(const std::string& command) {
    if (!record(command)) return false;
    fs_changed();
    auto effect = platform_.start_effects_.find(command);
    // A copy, so an effect may script the fake again without destroying itself.
    if (effect != platform_.start_effects_.end()) {
      std::function<void(fake_platform_t&)>(effect->second)(platform_);
    }
    auto interrupt = platform_.interrupts_.find(command);
    if (interrupt != platform_.interrupts_.end() && signal_ == 0) signal_ = interrupt->second;
    return true;
  }

  // Records the command as the run's choice starts it: under the direct runner a program
  // goes to programs_run() (as "program: command line"), everything else to commands_run().
  bool record(const std::string& command) {
    if (choice_ != nullptr && choice_->choose(platform_) == command_runner_t::direct) {
      direct_command_t direct = read_direct_command(command);
      if (direct.kind == direct_command_t::kind_t::nothing) return false;
      if (direct.kind == direct_command_t::kind_t::program) {
        platform_.programs_.push_back(direct.program + ": " + direct.command_line);
        return true;
      }
    }
    platform_.commands_.push_back(command);
    return true;
  }

  // Runs the end effect; the scripted exit code.
  int end(const std::string& command) {
    fs_changed();
    auto effect = platform_.effects_.find(command);
    if (effect != platform_.effects_.end()) {
      std::function<void(fake_platform_t&)>(effect->second)(platform_);
    }
    auto code = platform_.exit_codes_.find(command);
    return code != platform_.exit_codes_.end() ? code->second : platform_.default_exit_code_;
  }

  finished_command_t finish(const std::string& command, uint64_t tag, int status) const {
    finished_command_t f;
    f.tag = tag;
    f.status = status;
    auto output = platform_.outputs_.find(command);
    if (output != platform_.outputs_.end()) f.output = output->second;
    return f;
  }

  fake_platform_t& platform_;
  unsigned slots_;
  uint64_t step_ = 0;
  std::vector<entry_t> running_;
  std::vector<finished_command_t> unstarted_;
  runner_choice_t* choice_;
  int signal_ = 0;
};

std::unique_ptr<process_runner_t> fake_platform_t::make_process_runner(
    const runner_options_t& options) {
  return std::make_unique<fake_process_runner_t>(*this, options);
}

}  // namespace zelkc
