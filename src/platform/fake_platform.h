// fake_platform_t: an in-memory platform_t for unit tests. Files, directories and links live
// in a map keyed by absolute path, a tick() clock makes "newer" possible without sleeping, and
// commands are recorded and answered with scripted exit codes, also by its process runner
// (fake_process_runner.cpp), which needs no processes.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zelkc {

// The longest part of a name the fake takes: the system's NAME_MAX, or 255 (NTFS's limit)
// where the C library names none (Windows).
#if defined(NAME_MAX)
constexpr size_t fake_name_max = NAME_MAX;
#else
constexpr size_t fake_name_max = 255;
#endif

}  // namespace zelkc

namespace zelkc {

class fake_platform_t : public platform_t {
 public:
  // The clock starts at 1000000000 s; the working directory is "/work" (created).
  fake_platform_t();

  // Fixture building (each starts a new fs_generation, as a change made behind zelkc's back
  // would have to). Relative paths are taken from the working directory; missing parent
  // directories are created. A file or link added without a time gets the current clock.
  void add_file(const std::string& path, const std::string& contents = "");
  void add_file(const std::string& path, const std::string& contents, file_time_t mtime);
  void add_dir(const std::string& path);
  // target is stored as given and resolved like a real link (relative to the link's folder).
  void add_link(const std::string& path, const std::string& target);
  // Sets the modification time of what path leads to; false when there is nothing.
  bool set_mtime(const std::string& path, file_time_t mtime);
  void set_env(const std::string& name, const std::string& value);
  // Paths of at least this many bytes are refused with ENAMETOOLONG, PATH_MAX by default. A
  // fuzz target lowers it: a name that grows at every include ends sooner, and so within the
  // time an instrumented build may take.
  void set_path_max(size_t bytes) { path_max_ = bytes; }
  void unset_env(const std::string& name);

  // Inspection.
  bool exists(const std::string& path) const;  // without following a final link
  // Contents of the file path leads to, or "" when there is none.
  std::string contents(const std::string& path) const;
  // Modification time of what path leads to, or {0, 0} when there is nothing.
  file_time_t mtime(const std::string& path) const;
  std::string absolute(const std::string& path) const;  // normalised absolute form

  // The clock. tick() advances it by one second and returns the new time.
  file_time_t tick();
  void set_now(file_time_t t) { now_ = t; }

  // Commands: every command run_shell receives is recorded in order. The exit code is the
  // one scripted for that exact command, else the default (0). An effect runs before the
  // code is returned, e.g. to create the file a compiler would write.
  void set_exit_code(const std::string& command, int code) { exit_codes_[command] = code; }
  void set_default_exit_code(int code) { default_exit_code_ = code; }
  void set_effect(const std::string& command, std::function<void(fake_platform_t&)> effect) {
    effects_[command] = std::move(effect);
  }
  const std::vector<std::string>& commands_run() const { return commands_; }
  void clear_commands() { commands_.clear(); }
  // Programs started directly are recorded apart from the commands, as "program: command
  // line", and scripted (exit code, effect) by their command line.
  const std::vector<std::string>& programs_run() const { return programs_; }
  // The answer of the version query (posix until set).
  void set_os_family(os_family_t family) { os_family_ = family; }

  // The process runner (make_process_runner). Its commands are recorded in commands_run()
  // when they start and take the exit codes and effects above; an effect runs when the
  // command ends (for run_attached, before it returns). The runner keeps its own clock in
  // steps: a command started at step t ends at step t + its duration (1 unless scripted);
  // each wait() moves to the next step at which a command ends and reports every command
  // ending then, in the order they were started. Output is what the runner reports a
  // command printed ("" unless scripted). A start effect runs as the command starts (a
  // compiler that has begun to write its object). An interrupt scripted for a command is a
  // stop signal zelkc receives as that command starts: interrupt_signal() reports it from
  // then on, and that command does not end by itself (stop_all or run_attached report it
  // with 128 + the signal, its end effect not run). stop_all() reports every running command
  // that way, with its output, and SIGTERM's 143 when no signal came. has_free_slot() is
  // true while fewer than slots commands run (the fake serves no jobserver).
  void set_output(const std::string& command, std::string output) {
    outputs_[command] = std::move(output);
  }
  void set_duration(const std::string& command, unsigned steps) { durations_[command] = steps; }
  void set_start_effect(const std::string& command, std::function<void(fake_platform_t&)> effect) {
    start_effects_[command] = std::move(effect);
  }
  void set_interrupt(const std::string& command, int signal) { interrupts_[command] = signal; }
  // The most commands that ran at once under any runner of this platform, and the options of
  // the last runner made.
  size_t max_running() const { return max_running_; }
  const runner_options_t& last_runner_options() const { return last_runner_options_; }

  // platform_t
  int stat(const std::string& path, file_info_t& out) override;
  int lstat(const std::string& path, file_info_t& out) override;
  int list_dir(const std::string& dir, std::vector<dir_entry_t>& out) override;
  int set_times(const std::string& path, file_time_t atime, file_time_t mtime) override;
  int touch(const std::string& path) override;
  int remove_file(const std::string& path) override;
  bool is_readable_file(const std::string& path) override;
  int read_file(const std::string& path, uint64_t limit, std::string& contents, bool& whole,
                file_info_t& info) override;
  int get_cwd(std::string& out) override;
  int change_cwd(const std::string& path) override;
  bool get_env(const std::string& name, std::string& out) override;
  int run_shell(const std::string& command) override;
  int run_program(const std::string& program, const std::string& command_line) override;
  os_family_t os_family() override { return os_family_; }
  file_time_t now() override { return now_; }
  std::unique_ptr<process_runner_t> make_process_runner(const runner_options_t& options) override;

 private:
  friend class fake_process_runner_t;

  enum class kind_t { file, dir, link };
  struct node_t {
    kind_t kind = kind_t::file;
    std::string contents;  // file contents, or the target of a link
    file_time_t mtime, atime, ctime;
    uint64_t inode = 0;  // a new number every time the node is made
  };

  // The node path leads to after following links (nullptr when missing or a loop); err tells
  // why (ENOENT, ENOTDIR, ELOOP).
  const node_t* resolve(const std::string& abs, int& err, std::string* final_path = nullptr) const;
  node_t* resolve_mut(const std::string& abs, int& err);
  void make_parents(const std::string& abs);
  int scripted_run(const std::string& command);    // the effect and exit code of a command
  int parent_check(const std::string& abs) const;  // 0 when the parent is a directory

  std::map<std::string, node_t> nodes_;
  std::map<std::string, std::string> env_;
  std::map<std::string, int> exit_codes_;
  std::map<std::string, std::function<void(fake_platform_t&)>> effects_;
  std::vector<std::string> commands_;
  std::map<std::string, std::string> outputs_;
  std::map<std::string, unsigned> durations_;
  std::map<std::string, std::function<void(fake_platform_t&)>> start_effects_;
  std::map<std::string, int> interrupts_;
  size_t max_running_ = 0;
  runner_options_t last_runner_options_;
  std::vector<std::string> programs_;
  os_family_t os_family_ = os_family_t::posix;
  std::string cwd_ = "/work";
  file_time_t now_{1000000000, 0};
  int default_exit_code_ = 0;
  size_t path_max_ = PATH_MAX;
  uint64_t last_inode_ = 0;
};

}  // namespace zelkc
