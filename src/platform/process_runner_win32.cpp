// Windows process runner: CreateProcessA of the command interpreter, with the application
// name and command line the C runtime's system gives it (COMSPEC, then "COMSPEC /c command"),
// or, under the direct runner (runner_choice.h), of the program the command names; one
// overlapped named pipe per command for what it prints; one I/O completion port that the
// calling thread waits on; console events turned into an orderly stop.
//
// Waiting. Everything the loop waits for arrives at the port as a packet: a read completed on
// a command's pipe, a command's process ended (a wait registered with the system's thread
// pool posts it: its wait threads watch up to 63 handles each, so no thread waits per
// command, and no wait of zelkc's meets the 64-handle limit of WaitForMultipleObjects, however
// many commands -j runs), and the console handler's wake-up.
//
// Pipes. Anonymous pipes cannot be read overlapped, so each command gets a named pipe made
// for it alone (a name no other process can take first, remote clients refused). Its write
// end is inheritable, handed to that command alone (PROC_THREAD_ATTRIBUTE_HANDLE_LIST) with
// NUL as its standard input, and closed in zelkc as soon as the command has been created, so
// no command ever holds another's pipe open. Commands are created from this thread only.
//
// When a command has ended. A command is over when its process has exited; whatever it wrote
// before is in its pipe and is read up to the pipe's current end (a read left waiting on an
// empty pipe is cancelled then). A process it left behind that keeps the pipe open does not
// hold the build up; what that one writes later is lost.
//
// Stopping. Each command runs in a job object of its own (where the system allows nested
// jobs), so that a stop ends the whole tree it started. While a runner lives, console events
// do not end zelkc: the handler records the first one, as the POSIX signal of the same
// meaning (Ctrl-C SIGINT, Ctrl-Break SIGQUIT like Ctrl-\, closing the console SIGHUP, logging
// off and shutting down SIGTERM), and wakes the loop; the run then stops what runs and exits
// with 128 + that number, as on POSIX. Commands started side by side run in process groups of
// their own, which the console's Ctrl-C does not reach: a stop sends each group Ctrl-Break,
// gives it grace_ms to end and then ends its job. A command run attached shares zelkc's
// console and group, as system() gives it, so the console's events reach it directly; a stop
// gives it grace_ms to end by itself, then ends its job. A command that ends that way reports
// STATUS_CONTROL_C_EXIT, as one that Ctrl-C ended does.
//
// Not done: the jobserver (GNU make on Windows shares its slots through a named semaphore,
// not a pipe), and starting NT commands without the interpreter (options.direct_start):
// every command there goes through cmd, as system() sends it.
#include "platform/process_runner_win32.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/diag.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/runner_choice.h"
#include "platform/win32_api.h"
#include "platform/win32_programs.h"

namespace zelkc {

namespace {

using namespace win32;

// The POSIX numbers of the stop signals the console events stand for.
constexpr int signal_hangup = 1;
constexpr int signal_interrupt = 2;
constexpr int signal_quit = 3;
constexpr int signal_terminate = 15;

int signal_of_console_event(DWORD event) {
  switch (event) {
    case ctrl_c_event:
      return signal_interrupt;
    case ctrl_break_event:
      return signal_quit;
    case ctrl_close_event:
      return signal_hangup;
    default:
      return signal_terminate;
  }
}

// The console handler's state is process-wide by nature (the system calls the handler with
// nothing but the event); everything else belongs to the runner, and one lives at a time.
std::atomic<int> first_stop_signal{0};
std::atomic<HANDLE> wake_port{nullptr};
std::atomic<bool> runner_alive{false};

constexpr ULONG_PTR wake_key = 0;

// Runs on a thread the system starts for the event.
BOOL __stdcall on_console_event(DWORD event) {
  int none = 0;
  first_stop_signal.compare_exchange_strong(none, signal_of_console_event(event));
  if (HANDLE port = wake_port.load()) PostQueuedCompletionStatus(port, 0, wake_key, nullptr);
  // The system ends the process as soon as the handler returns from these: wait, so that the
  // run can stop its commands and remove what they left half-made. Its exit ends this thread
  // (and the system's own limit ends the process if the run takes too long).
  if (event == ctrl_close_event || event == ctrl_logoff_event || event == ctrl_shutdown_event)
    Sleep(infinite);
  return 1;
}

void flush_before_command() {
  flush_stdout();
  std::fflush(stderr);
}

int64_t monotonic_ms() { return static_cast<int64_t>(GetTickCount64()); }

class owned_handle_t {
 public:
  owned_handle_t() = default;
  explicit owned_handle_t(HANDLE h) : h_(h == invalid_handle_value() ? nullptr : h) {}
  ~owned_handle_t() { reset(); }
  owned_handle_t(const owned_handle_t&) = delete;
  owned_handle_t& operator=(const owned_handle_t&) = delete;
  owned_handle_t(owned_handle_t&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  owned_handle_t& operator=(owned_handle_t&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  void reset() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

// What CreateProcessA gets for one command.
struct launch_t {
  std::string application;
  std::string command_line;
};

// One command from its creation until it has been reported. The record's address is its key
// at the port, so it stays where it is until the port can hold no packet about it any more:
// its exit has been taken in and no read is left on its pipe.
struct child_t {
  uint64_t tag = 0;
  HANDLE port = nullptr;  // where the exit wait posts
  owned_handle_t process;
  owned_handle_t job;  // none where the system refused a job of its own
  DWORD group = 0;     // its process group, when it has one of its own
  owned_handle_t pipe;
  HANDLE exit_wait = nullptr;
  OVERLAPPED overlapped{};
  std::unique_ptr<char[]> buffer;
  bool reading = false;    // a read on the pipe has not come back yet
  bool cancelled = false;  // and it has been cancelled
  bool exited = false;
  int status = 0;
  std::string output;

  bool finished() const { return exited && !reading && !pipe; }
};

constexpr DWORD read_size = 65536;

// Runs on a wait thread of the system's pool when the process has ended.
void __stdcall on_process_exit(void* context, BOOLEAN) {
  auto* child = static_cast<child_t*>(context);
  PostQueuedCompletionStatus(child->port, 0, reinterpret_cast<ULONG_PTR>(child), nullptr);
}

// A process-thread attribute list that hands exactly these handles on.
class handle_list_t {
 public:
  explicit handle_list_t(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    storage_.resize(size);
    if (!InitializeProcThreadAttributeList(storage_.data(), 1, 0, &size)) return;
    initialized_ = true;
    ok_ = UpdateProcThreadAttribute(storage_.data(), 0, proc_thread_attribute_handle_list,
                                    handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                    nullptr) != 0;
  }
  ~handle_list_t() {
    if (initialized_) DeleteProcThreadAttributeList(storage_.data());
  }
  handle_list_t(const handle_list_t&) = delete;
  handle_list_t& operator=(const handle_list_t&) = delete;

  // Null where the system has no such lists: the handles are then inherited as every
  // inheritable handle is, which the creation on one thread keeps to this command alone.
  void* list() { return ok_ ? storage_.data() : nullptr; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  bool initialized_ = false;
  bool ok_ = false;
};

class win32_process_runner_t final : public process_runner_t {
 public:
  explicit win32_process_runner_t(const runner_options_t& options) : options_(options) {
    if (options_.slots == 0) options_.slots = 1;
    port_ = owned_handle_t(CreateIoCompletionPort(invalid_handle_value(), nullptr, 0, 1));
    first_stop_signal.store(0);
    wake_port.store(port_.get());
    handler_installed_ = SetConsoleCtrlHandler(on_console_event, 1) != 0;
    interpreter_ = interpreter_path();
  }

  ~win32_process_runner_t() override {
    for (auto& c : children_) end_tree(*c);
    std::vector<finished_command_t> ignored;
    for (;;) {
      reap(ignored);
      if (children_.empty() || !pump(infinite)) break;
    }
    // A record the port never gave back is left as it is rather than freed under a read.
    for (auto& c : children_) (void)c.release();
    children_.clear();
    if (handler_installed_) SetConsoleCtrlHandler(on_console_event, 0);
    wake_port.store(nullptr);
    int signal = first_stop_signal.exchange(0);
    port_.reset();
    runner_alive.store(false);
    // What the console's default handling would have done with the event, had no runner
    // taken it: end the process.
    if (signal != 0 && !reported_) std::_Exit(interrupt_exit_status(signal));
  }

  bool has_free_slot() override { return children_.size() < options_.slots; }

  void start(const std::string& command, uint64_t tag) override {
    flush_before_command();
    fs_changed();
    auto child = std::make_unique<child_t>();
    child->tag = tag;
    child->port = port_.get();
    launch_t launch;
    if (!port_ || !launch_for(command, launch) || !spawn_piped(*child, launch)) {
      finished_command_t f;
      f.tag = tag;
      f.status = status_no_shell;
      unstarted_.push_back(std::move(f));
      return;
    }
    children_.push_back(std::move(child));
  }

  size_t running() const override { return children_.size() + unstarted_.size(); }

  void wait(std::vector<finished_command_t>& done) override {
    for (;;) {
      size_t before = done.size();
      for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
      unstarted_.clear();
      reap(done);
      if (done.size() > before || first_stop_signal.load() != 0 || children_.empty()) return;
      if (!pump(infinite)) return;
    }
  }

  void stop_all(std::vector<finished_command_t>& done) override {
    for (finished_command_t& f : unstarted_) done.push_back(std::move(f));
    unstarted_.clear();
    for (auto& c : children_) {
      // Without a console to send it through (or where the system sends none to a group),
      // the command is ended at once.
      if (!c->exited && !GenerateConsoleCtrlEvent(ctrl_break_event, c->group)) end_tree(*c);
    }
    const int64_t deadline = monotonic_ms() + options_.grace_ms;
    for (;;) {
      reap(done);
      int64_t left = deadline - monotonic_ms();
      if (children_.empty() || left <= 0) break;
      pump(static_cast<DWORD>(left));
    }
    for (auto& c : children_) end_tree(*c);
    while (!children_.empty()) {
      reap(done);
      if (children_.empty() || !pump(infinite)) break;
    }
  }

  int run_attached(const std::string& command) override {
    flush_before_command();
    if (int signal = first_stop_signal.load(); signal != 0) return interrupt_exit_status(signal);
    fs_changed();
    launch_t launch;
    if (!port_ || !launch_for(command, launch)) return status_no_shell;
    child_t child;
    child.port = port_.get();
    const bool shared = options_.share_terminal;
    if (!spawn_attached(child, launch, shared)) return status_no_shell;
    wait_attached(child, shared);
    fs_changed();
    return child.status;
  }

  int interrupt_signal() override {
    int signal = first_stop_signal.load();
    if (signal != 0) reported_ = true;
    return signal;
  }

 private:
  // COMSPEC, as the C runtime's system takes it; without it, cmd.exe found as a program.
  static std::string interpreter_path() {
    if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0')
      return comspec;
    std::string found;
    if (win32::find_program("cmd.exe", found)) return found;
    return "cmd.exe";
  }

  // False when nothing is to be started: white space alone, or a program that the direct
  // runner cannot find.
  bool launch_for(const std::string& command, launch_t& out) {
    const bool direct = options_.choice != nullptr &&
                        options_.choice->choose(platform()) == command_runner_t::direct;
    if (direct) {
      direct_command_t d = read_direct_command(command);
      if (d.kind == direct_command_t::kind_t::nothing) return false;
      if (d.kind == direct_command_t::kind_t::program) {
        if (!win32::find_program(d.program, out.application)) return false;
        out.command_line = d.command_line;
        return true;
      }
    }
    out.application = interpreter_;
    out.command_line = interpreter_ + " /c " + command;
    return true;
  }

  // The command's own pipe: zelkc's end for overlapped reads, the command's end inheritable.
  bool make_pipe(owned_handle_t& read_end, owned_handle_t& write_end) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      char name[96];
      std::snprintf(name, sizeof name, "\\\\.\\pipe\\zelkc-%lu-%p-%llu", GetCurrentProcessId(),
                    static_cast<void*>(this), ++pipe_serial_);
      // First instance only: a pipe of that name that someone else made is not ours to use.
      read_end = owned_handle_t(CreateNamedPipeA(
          name, pipe_access_inbound | file_flag_overlapped | file_flag_first_pipe_instance,
          pipe_type_byte | pipe_reject_remote_clients, 1, 0, read_size, 0, nullptr));
      if (!read_end) continue;
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, 1};
      write_end =
          owned_handle_t(CreateFileA(name, generic_write, 0, &inherit, open_existing, 0, nullptr));
      if (write_end) return true;
      read_end.reset();
    }
    return false;
  }

  bool create_process(const launch_t& launch, bool inherit, DWORD flags, STARTUPINFOA& startup,
                      PROCESS_INFORMATION& info) {
    std::string line = launch.command_line;
    return CreateProcessA(launch.application.c_str(), line.data(), nullptr, nullptr,
                          inherit ? 1 : 0, flags | create_suspended, nullptr, nullptr, &startup,
                          &info) != 0;
  }

  // Puts the new, still suspended process into a job of its own, has its end posted to the
  // port, and lets it run. False (the process ended) when its end could not be watched.
  bool finish_spawn(child_t& child, PROCESS_INFORMATION& info) {
    child.process = owned_handle_t(info.hProcess);
    owned_handle_t thread(info.hThread);
    child.job = owned_handle_t(CreateJobObjectA(nullptr, nullptr));
    // A job inside the job zelkc itself runs in needs Windows 8; before, the stop ends the
    // interpreter alone.
    if (child.job && !AssignProcessToJobObject(child.job.get(), child.process.get()))
      child.job.reset();
    if (!RegisterWaitForSingleObject(&child.exit_wait, child.process.get(), on_process_exit, &child,
                                     infinite, wt_executeonlyonce | wt_executeinwaitthread)) {
      child.exit_wait = nullptr;
      TerminateProcess(child.process.get(), status_control_c_exit);
      return false;
    }
    ResumeThread(thread.get());
    return true;
  }

  bool spawn_piped(child_t& child, const launch_t& launch) {
    owned_handle_t read_end, write_end;
    if (!make_pipe(read_end, write_end)) return false;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, 1};
    owned_handle_t input(CreateFileA("NUL", generic_read, file_share_read_write, &inherit,
                                     open_existing, 0, nullptr));
    if (!input) return false;
    handle_list_t handles({write_end.get(), input.get()});
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = startf_usestdhandles;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = write_end.get();
    startup.StartupInfo.hStdError = write_end.get();
    DWORD flags = create_new_process_group;
    if (void* list = handles.list()) {
      startup.StartupInfo.cb = sizeof startup;
      startup.lpAttributeList = list;
      flags |= extended_startupinfo_present;
    }
    PROCESS_INFORMATION info{};
    if (!create_process(launch, true, flags, startup.StartupInfo, info)) return false;
    // The command holds its end now; zelkc's copy would keep the pipe from ever ending.
    write_end.reset();
    input.reset();
    child.group = info.dwProcessId;
    child.pipe = std::move(read_end);
    // Not cleared: only what arrives is written, and -j 1024 would clear 64 MiB.
    child.buffer.reset(new char[read_size]);
    if (CreateIoCompletionPort(child.pipe.get(), port_.get(), reinterpret_cast<ULONG_PTR>(&child),
                               0) == nullptr) {
      // Without its packets the pipe cannot be read: the command gets no pipe to write to.
      child.pipe.reset();
    }
    if (!finish_spawn(child, info)) {
      child.pipe.reset();
      return false;
    }
    if (child.pipe) start_read(child);
    return true;
  }

  // As system() starts it: zelkc's handles inherited, its standard streams, its console.
  bool spawn_attached(child_t& child, const launch_t& launch, bool shared) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!create_process(launch, true, shared ? 0 : create_new_process_group, startup, info))
      return false;
    child.group = shared ? 0 : info.dwProcessId;
    return finish_spawn(child, info);
  }

  void start_read(child_t& child) {
    child.overlapped = OVERLAPPED{};
    child.cancelled = false;
    // Even a read that is done at once comes back through the port.
    if (ReadFile(child.pipe.get(), child.buffer.get(), read_size, nullptr, &child.overlapped) ||
        GetLastError() == error_io_pending) {
      child.reading = true;
      // The command has ended: what is left is read up to the pipe's current end, and this
      // read waits on an empty pipe only if something the command left behind keeps it open.
      if (child.exited) cancel_read(child);
      return;
    }
    child.pipe.reset();
  }

  void cancel_read(child_t& child) {
    if (!child.reading || child.cancelled) return;
    child.cancelled = true;
    // Fails only when the read has just come back, and then its packet is on its way.
    CancelIoEx(child.pipe.get(), &child.overlapped);
  }

  void on_read(child_t& child, bool ok, DWORD bytes) {
    child.reading = false;
    if (bytes > 0) child.output.append(child.buffer.get(), bytes);
    if (!ok) {
      // The pipe's end (every writer gone), or the cancelled read of an ended command.
      child.pipe.reset();
      return;
    }
    start_read(child);
  }

  void on_exit(child_t& child) {
    child.exited = true;
    DWORD code = 0;
    child.status =
        GetExitCodeProcess(child.process.get(), &code) ? static_cast<int>(code) : status_no_shell;
    // The callback has run (it posted this), so the wait goes without waiting.
    UnregisterWaitEx(child.exit_wait, invalid_handle_value());
    child.exit_wait = nullptr;
    cancel_read(child);
  }

  // Takes in the packets at the port, waiting up to timeout_ms for the first; false when none
  // came.
  bool pump(DWORD timeout_ms) {
    bool any = false;
    for (;;) {
      DWORD bytes = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* overlapped = nullptr;
      BOOL ok =
          GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, any ? 0 : timeout_ms);
      if (!ok && overlapped == nullptr) return any;
      any = true;
      if (key == wake_key) continue;
      child_t& child = *reinterpret_cast<child_t*>(key);
      if (overlapped == nullptr) {
        on_exit(child);
      } else {
        on_read(child, ok != 0, bytes);
      }
    }
  }

  // Moves every finished command to done, in the order they were started.
  void reap(std::vector<finished_command_t>& done) {
    size_t kept = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
      child_t& c = *children_[i];
      if (!c.finished()) {
        if (kept != i) children_[kept] = std::move(children_[i]);
        ++kept;
        continue;
      }
      finished_command_t f;
      f.tag = c.tag;
      f.status = c.status;
      f.output = std::move(c.output);
      done.push_back(std::move(f));
      children_[i].reset();
    }
    children_.resize(kept);
  }

  // Ends the command and everything it started.
  static void end_tree(child_t& child) {
    if (child.exited) return;
    if (child.job) {
      TerminateJobObject(child.job.get(), status_control_c_exit);
    } else {
      TerminateProcess(child.process.get(), status_control_c_exit);
    }
  }

  // The wait of run_attached, with its stop stages.
  void wait_attached(child_t& child, bool shared) {
    enum class stage_t { running, grace, ended } stage = stage_t::running;
    int64_t deadline = 0;
    while (!child.exited) {
      const int64_t now = monotonic_ms();
      if (first_stop_signal.load() != 0 && stage == stage_t::running) {
        // A command on zelkc's own console group had the event from the console already.
        if (shared || GenerateConsoleCtrlEvent(ctrl_break_event, child.group)) {
          stage = stage_t::grace;
          deadline = now + options_.grace_ms;
        } else {
          end_tree(child);
          stage = stage_t::ended;
        }
      } else if (stage == stage_t::grace && now >= deadline) {
        end_tree(child);
        stage = stage_t::ended;
      }
      const DWORD timeout = stage == stage_t::grace
                                ? static_cast<DWORD>(deadline > now ? deadline - now : 0)
                                : infinite;
      if (!pump(timeout) && timeout == infinite) {
        // The port has failed: nothing will tell of the end, so wait for it here.
        WaitForSingleObject(child.process.get(), infinite);
        on_exit(child);
      }
    }
  }

  runner_options_t options_;
  owned_handle_t port_;
  bool handler_installed_ = false;
  std::string interpreter_;
  unsigned long long pipe_serial_ = 0;
  std::vector<std::unique_ptr<child_t>> children_;
  std::vector<finished_command_t> unstarted_;
  bool reported_ = false;
};

}  // namespace

void deliver_console_event(unsigned long event) {
  if (!runner_alive.load()) return;
  std::thread([event] { on_console_event(event); }).detach();
}

std::unique_ptr<process_runner_t> new_system_process_runner(const runner_options_t& options) {
  // Two runners would both claim the console's events; the make engine creates one per build.
  if (runner_alive.exchange(true)) std::abort();
  return std::make_unique<win32_process_runner_t>(options);
}

}  // namespace zelkc
