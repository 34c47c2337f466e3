// The read-ahead's workers and the hand-over of their answers to the walk.
#include "builtins/cpp_read_ahead.h"

#include <cerrno>

#include "builtins/cpp_reader.h"
#include "core/alloc.h"
#include "core/parallel.h"

namespace zelkc {

namespace {

// Collects a scan's include lines into a read answer.
class collecting_sink_t final : public cpp_include_sink_t {
 public:
  explicit collecting_sink_t(cpp_read_t& read) : read_(read) {}
  void on_include(bool angle, std::string_view name) override {
    read_.names.append(name);
    read_.includes.push_back({to_u32(read_.names.size()), angle});
  }

 private:
  cpp_read_t& read_;
};

}  // namespace

cpp_read_ahead_t::cpp_read_ahead_t(const string_list_t& include_paths, unsigned workers)
    : include_paths_(include_paths), planned_workers_(workers) {}

void cpp_read_ahead_t::start() {
  if (!workers_.empty()) return;
  // Set before any worker runs, since they read it; cleared only when none could start.
  has_workers_ = planned_workers_ != 0;
  start_threads(workers_, planned_workers_, [this] { work(); });
  if (workers_.empty()) has_workers_ = false;
}

cpp_read_ahead_t::~cpp_read_ahead_t() {
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::find_or_add(std::string_view normal, state_t state,
                                                         bool& added) {
  uint64_t hash = name_hash(normal);
  // The high bits pick the shard: the low ones place the name within the shard's index,
  // and names sharing them would crowd its slots.
  shard_t& shard = shards_[hash >> (64 - shard_bits)];
  std::lock_guard<std::mutex> lock(shard.mutex);
  added = false;
  if (entry_t* known = shard.index.find(normal, hash)) return *known;
  entry_t& entry = shard.entries.emplace_back();
  entry.name = string_t(normal);
  entry.state.store(state, std::memory_order_relaxed);
  shard.index.insert(&entry, hash);
  added = true;
  return entry;
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::entry(std::string_view normal) {
  bool added = false;
  return find_or_add(normal, state_t::queued, added);
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::request(std::string_view normal) {
  bool added = false;
  entry_t& entry = find_or_add(normal, state_t::queued, added);
  if (added && planned_workers_ != 0) push({&entry, false});
  return entry;
}

bool cpp_read_ahead_t::claim(entry_t& entry) {
  // Most entries are long read when asked for: a plain load spares their cache lines the
  // write a compare-exchange would claim.
  if (entry.state.load(std::memory_order_relaxed) != state_t::queued) return false;
  state_t queued = state_t::queued;
  return entry.state.compare_exchange_strong(queued, state_t::reading);
}

void cpp_read_ahead_t::read_claimed(entry_t& entry, bool queue_resolve) {
  cpp_read_t& read = entry.read;
  auto publish = [&entry] {
    entry.state.store(state_t::done, std::memory_order_release);
    entry.state.notify_all();
  };
  if (stopping_) {
    // The walk is over: nobody will take the answer, so the file is not opened at all.
    read.error = ECANCELED;
    publish();
    return;
  }
  try {
    std::string bytes;
    bool whole = false;
    read.error = platform().read_file(std::string(entry.name.view()), whole_read_limit, bytes,
                                      whole, read.info);
    if (read.error == 0 && whole) {
      collecting_sink_t sink(read);
      cpp_scan_bytes(bytes.data(), to_u32(bytes.size()), sink);
      read.scanned = true;
    }
  } catch (...) {
    // Whoever waits for the entry must still wake up, or the unwinding would hang in a join.
    read.error = ENOMEM;
    read.scanned = false;
    publish();
    throw;
  }
  publish();
  if (queue_resolve && read.scanned && !read.includes.empty() && has_workers_) push({&entry, true});
}

void cpp_read_ahead_t::resolve(entry_t& entry) {
  string_t candidate;
  std::vector<entry_t*> first_choices;
  first_choices.reserve(entry.read.includes.size());
  bool stopped = false;
  entry.read.for_each_include([&](bool angle, std::string_view name) {
    if (stopping_) stopped = true;
    if (stopped) return;
    entry_t* first_choice = nullptr;
    bool first = true;
    cpp_for_each_candidate(entry.name, angle, name, include_paths_, candidate,
                           [this, &first, &first_choice](const string_t& c) {
                             entry_t& tried = get_waiting(c.view());
                             bool readable = tried.read.error == 0;
                             if (readable && first) first_choice = &tried;
                             first = false;
                             return readable;
                           });
    first_choices.push_back(first_choice);
  });
  if (stopped) return;
  entry.first_choices = std::move(first_choices);
  entry.resolved.store(true, std::memory_order_release);
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::get_waiting(std::string_view normal) {
  bool added = false;
  entry_t& entry = find_or_add(normal, state_t::reading, added);
  if (added || claim(entry)) {
    // Its includes are the next files the walk will want.
    read_claimed(entry, true);
    return entry;
  }
  for (state_t now; (now = entry.state.load(std::memory_order_acquire)) != state_t::done;)
    entry.state.wait(now, std::memory_order_acquire);
  return entry;
}

const cpp_read_t& cpp_read_ahead_t::get(entry_t& entry) {
  if (claim(entry)) {
    read_claimed(entry, true);
    return entry.read;
  }
  for (state_t now; (now = entry.state.load(std::memory_order_acquire)) != state_t::done;) {
    task_t task{};
    if (pop(task)) {
      run(task);
    } else {
      entry.state.wait(now, std::memory_order_acquire);
    }
  }
  return entry.read;
}

void cpp_read_ahead_t::push(task_t task) {
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    tasks_.push_back(task);
  }
  work_ready_.notify_one();
}

bool cpp_read_ahead_t::pop(task_t& task) {
  std::lock_guard<std::mutex> lock(tasks_mutex_);
  if (tasks_.empty()) return false;
  task = tasks_.front();
  tasks_.pop_front();
  return true;
}

void cpp_read_ahead_t::run(const task_t& task) {
  if (!task.resolve_only) {
    // Claimed meanwhile by a thread that needed it at once: that one reads it.
    if (!claim(*task.entry)) return;
    // The thread that has just scanned the file goes on with its includes.
    read_claimed(*task.entry, false);
    if (!task.entry->read.scanned) return;
  }
  resolve(*task.entry);
}

void cpp_read_ahead_t::work() {
  for (;;) {
    task_t task{};
    {
      std::unique_lock<std::mutex> lock(tasks_mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    run(task);
  }
}

}  // namespace zelkc
