// The include analyser's read-ahead. The walk of cpp_deps.cpp must stay sequential: the order
// in which it meets files decides the file table's order and where a failure stops it. Most
// of its time, though, goes into opening and reading thousands of files, which do not depend
// on one another. So worker threads run the same walk ahead of it, on their own: they read and
// scan the files it is going to need and try the include candidates it is going to try, and
// the walk takes their answers instead of asking the file system itself. Nothing changes
// files during a walk, so an answer read a moment early is the answer the walk would get.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "builtins/cpp_deps.h"
#include "core/name_index.h"
#include "core/string.h"
#include "core/string_list.h"
#include "platform/platform.h"

namespace zelkc {

// What reading one file name answered.
struct cpp_read_t {
  int error = 0;         // platform().read_file's answer: 0 when the file is readable
  file_info_t info;      // on 0, what a stat of the name answered when it was opened
  bool scanned = false;  // on 0: the file was read whole and includes holds its include lines
  // The include lines in file order: each one's name is the bytes of names up to its end.
  struct include_t {
    uint32_t end;
    bool angle;
  };
  std::vector<include_t> includes;
  std::string names;

  template <typename F>
  void for_each_include(F&& f) const {
    uint32_t start = 0;
    for (const include_t& include : includes) {
      f(include.angle, std::string_view(names).substr(start, include.end - start));
      start = include.end;
    }
  }
};

// Calls try_name with each name under which the include line may be found, in the order they
// are tried, until it returns true: next to the including file for "name", then along the
// include paths. Each candidate is built in the caller's buffer, in normal form (every '\'
// turned into '/'). True when one was taken.
template <typename F>
bool cpp_for_each_candidate(const string_t& including, bool angle, std::string_view name,
                            const string_list_t& include_paths, string_t& candidate, F&& try_name) {
  auto finish = [&candidate, name] {
    candidate.append_bytes(name.data(), static_cast<uint32_t>(name.size()));
    cpp_to_normal_form(candidate);
    cpp_drop_redundant_parts(candidate);
  };
  if (!angle) {
    uint32_t prefix = 0;
    for (uint32_t i = 0; i < including.length(); ++i) {
      char c = including.at(i);
      if (c == ':' || c == '\\' || c == '/') prefix = i + 1;
    }
    candidate.assign_part(including, 0, prefix);
    finish();
    if (try_name(candidate)) return true;
  }
  for (const string_t& path : include_paths) {
    candidate.assign_part(path, 0, path.length());
    finish();
    if (try_name(candidate)) return true;
  }
  return false;
}

class cpp_read_ahead_t {
 public:
  // include_paths must stay as they are while the object lives. The workers begin at start,
  // with the files requested by then; with none (or none the system would start) every
  // answer is read by the thread that asks, when it asks.
  cpp_read_ahead_t(const string_list_t& include_paths, unsigned workers);
  void start();
  ~cpp_read_ahead_t();
  cpp_read_ahead_t(const cpp_read_ahead_t&) = delete;
  cpp_read_ahead_t& operator=(const cpp_read_ahead_t&) = delete;

  // What the walk holds on to for a file name: its answer, read or to be read.
  struct entry_t;

  // The entry of a file name (in normal form), created when new. The reference stays valid
  // for the object's lifetime.
  entry_t& entry(std::string_view normal);

  // The entry of a file the walk is going to scan; a worker reads it, scans it and tries its
  // include candidates, and so on through what they find.
  entry_t& request(std::string_view normal);

  // What reading the entry's file answers, read on this thread unless a worker has it or is
  // at it (then this thread helps with queued work while it waits). The answer stays valid,
  // and the same, for the object's lifetime.
  const cpp_read_t& get(entry_t& entry);

 private:
  enum class state_t : uint8_t { queued, reading, done };

 public:
  struct entry_t {
    string_t name;  // the key of the index
    // queued: nobody reads it yet (a task may wait for a worker); reading: claimed by one
    // thread; done: read holds the answer, which then never changes.
    std::atomic<state_t> state = state_t::queued;
    cpp_read_t read;
    // Set once a worker has tried the candidates of every include line of the file. Then
    // first_choices holds, line by line, the entry of the line's first candidate when that
    // one was readable and so taken, else null (the walk tries that line's candidates
    // itself). Most lines are found at their first candidate.
    std::atomic<bool> resolved = false;
    std::vector<entry_t*> first_choices;
    // The walk's record of this file, once it has one; only the walk's thread touches it.
    cpp_file_t* record = nullptr;
  };

 private:
  struct task_t {
    entry_t* entry;
    bool resolve_only;  // false: read the entry first (if nobody has claimed it yet)
  };
  // The entries are spread over shards by the hashes of their names, each shard with its own
  // lock, so that threads looking up different names seldom meet.
  struct shard_t {
    std::mutex mutex;
    std::deque<entry_t> entries;  // never moves a record
    name_index_t<entry_t> index;
  };
  static constexpr unsigned shard_bits = 6;
  static constexpr size_t shard_count = size_t{1} << shard_bits;

  // Finds the entry, or creates it in the given state.
  entry_t& find_or_add(std::string_view normal, state_t state, bool& added);
  // Claims the entry for this thread when nobody reads it yet: true when the caller must
  // read it.
  static bool claim(entry_t& entry);
  // Reads and scans a claimed entry, then publishes it, with a task to resolve its includes
  // when queue_resolve.
  void read_claimed(entry_t& entry, bool queue_resolve);
  // Tries the candidates of every include line of a read entry, as the walk will, and
  // records the first choices.
  void resolve(entry_t& entry);
  // The entry of the name once it is read, waiting without helping (a worker's way: helping
  // from inside a task could nest without bound).
  entry_t& get_waiting(std::string_view normal);
  void push(task_t task);
  bool pop(task_t& task);
  void run(const task_t& task);
  void work();

  const string_list_t& include_paths_;
  shard_t shards_[shard_count];
  std::mutex tasks_mutex_;
  std::condition_variable work_ready_;  // tasks_ grew, or stopping_
  std::deque<task_t> tasks_;
  std::atomic<bool> stopping_ = false;  // set under tasks_mutex_
  unsigned planned_workers_;
  bool has_workers_ = false;  // workers_ is not read by the workers, which start as it grows
  std::vector<std::thread> workers_;
};

}  // namespace zelkc
