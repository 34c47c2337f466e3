// The read-ahead's workers and the hand-over of their answers to the walk (the protocol is
// described at the top of cpp_read_ahead.h).
#include "analyser/cpp_read_ahead.h"

#include <cerrno>

#include "analyser/cpp_reader.h"
#include "analyser/cpp_scan_cache.h"
#include "core/alloc.h"
#include "core/parallel.h"

namespace zelkc {

namespace {

// Collects a scan's include lines in the thread's buffers.
class collecting_sink_t final : public cpp_include_sink_t {
 public:
  explicit collecting_sink_t(cpp_read_ahead_t::scratch_t& scratch) : scratch_(scratch) {
    scratch_.names.clear();
    scratch_.includes.clear();
  }
  void on_include(bool angle, std::string_view name) override {
    scratch_.names.append(name);
    scratch_.includes.push_back({to_u32(scratch_.names.size()), angle});
  }

 private:
  cpp_read_ahead_t::scratch_t& scratch_;
};

}  // namespace

void cpp_read_ahead_t::read_into(const string_t& name, cpp_read_t& read, scratch_t& scratch) const {
  read = cpp_read_t{};
  std::string path(name.view());
  if (cache_ != nullptr) {
    // One stat tells whether the cache's lines are this file's. A name that leads nowhere
    // fails the open exactly as it fails the stat.
    file_info_t info;
    int error = platform().stat(path, info);
    if (error == ENOENT || error == ENOTDIR) {
      read.error = error;
      return;
    }
    if (error == 0 && cache_->find(name.view(), info, read)) return;
  }
  collecting_sink_t sink(scratch);
  read.error = cpp_read_and_scan(path.c_str(), sink, read.info, scratch.bytes);
  // The lines are kept at their size: the buffers grew by steps, and stay for the next file.
  if (read.error == 0) {
    read.names = scratch.names;
    read.includes.assign(scratch.includes.begin(), scratch.includes.end());
  }
}

cpp_read_ahead_t::cpp_read_ahead_t(const string_list_t& include_paths, unsigned workers,
                                   const cpp_scan_cache_t* cache)
    : include_paths_(include_paths), cache_(cache), planned_workers_(workers) {}

cpp_read_ahead_t::~cpp_read_ahead_t() { stop_workers(); }

void cpp_read_ahead_t::start() {
  if (!workers_.empty() || planned_workers_ == 0) return;
  start_threads(workers_, planned_workers_, [this] { work(); });
  // Requests made for workers that could not start would never be taken: the walk reads alone.
  if (workers_.empty()) stop_workers();
}

void cpp_read_ahead_t::stop_workers() {
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::entry_pool_t::take(std::string_view normal,
                                                                 uint64_t hash) {
  void* slot = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (blocks_.empty() || blocks_.back()->full()) {
      if (!spare_.empty()) {
        blocks_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        spare_count_.store(spare_.size(), std::memory_order_relaxed);
      } else {
        blocks_.push_back(std::make_unique<block_t>());
      }
    }
    slot = blocks_.back()->next();
  }
  // Built outside the pool's lock, which every thread takes; nothing reads the slot before.
  return *new (slot) entry_t(normal, hash);
}

void cpp_read_ahead_t::entry_pool_t::top_up() {
  constexpr size_t kept = 2;
  if (spare_count_.load(std::memory_order_relaxed) >= kept) return;
  // Made outside the lock: a worker that needs a block meanwhile is not held up.
  auto block = std::make_unique<block_t>();
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(block));
  spare_count_.store(spare_.size(), std::memory_order_relaxed);
}

cpp_read_ahead_t::entry_t& cpp_read_ahead_t::entry(std::string_view normal) {
  uint64_t hash = name_hash(normal);
  shard_t& shard = shard_of(hash);
  std::lock_guard<std::mutex> lock(shard.mutex);
  if (entry_t* known = shard.index.find(normal, hash)) return *known;
  entry_t& entry = pool_.take(normal, hash);
  shard.index.insert(&entry, hash);
  return entry;
}

void cpp_read_ahead_t::request(entry_t& entry) {
  if (planned_workers_ != 0 && !stopping_) push({&entry, false});
}

bool cpp_read_ahead_t::claim(entry_t& entry) {
  // Most entries are long read when asked for: a plain load spares their cache lines the
  // write a compare-exchange would claim.
  if (entry.state.load(std::memory_order_relaxed) != state_t::queued) return false;
  state_t queued = state_t::queued;
  return entry.state.compare_exchange_strong(queued, state_t::reading, std::memory_order_acquire);
}

void cpp_read_ahead_t::publish(entry_t& entry) {
  entry.state.store(state_t::done, std::memory_order_seq_cst);
  shard_t& shard = shard_of(entry.hash);
  if (shard.waiters.load(std::memory_order_seq_cst) == 0) return;
  { std::lock_guard<std::mutex> lock(shard.mutex); }
  shard.done.notify_all();
}

void cpp_read_ahead_t::read_claimed(entry_t& entry, bool worker, scratch_t& scratch) {
  entry.read_by_worker = worker;
  if (stopping_ && worker) {
    // The walk is over, or reads alone from now on: the file is not opened at all, and the
    // walk, which trusts no cancelled answer, reads it itself if it needs it.
    entry.read.error = ECANCELED;
  } else {
    read_into(entry.name, entry.read, scratch);
  }
  publish(entry);
  if (worker && entry.read.error == 0 && !entry.read.lines().empty()) {
    if (scratch.resolves_own) {
      scratch.to_resolve.push_back(&entry);
    } else {
      push({&entry, true});
    }
  }
}

void cpp_read_ahead_t::obtain(entry_t& entry) {
  if (claim(entry)) {
    read_claimed(entry, false, walk_scratch_);
    return;
  }
  if (entry.state.load(std::memory_order_acquire) == state_t::done) return;
  for (task_t task{}; entry.state.load(std::memory_order_acquire) != state_t::done && pop(task);)
    run(task, walk_scratch_);
  // Most waits are for a read already under way: a few yields usually see it end, without the
  // cost of sleeping and being woken.
  for (int i = 0; i < 64; ++i) {
    if (entry.state.load(std::memory_order_acquire) == state_t::done) return;
    std::this_thread::yield();
  }
  shard_t& shard = shard_of(entry.hash);
  std::unique_lock<std::mutex> lock(shard.mutex);
  shard.waiters.fetch_add(1, std::memory_order_seq_cst);
  shard.done.wait(
      lock, [&entry] { return entry.state.load(std::memory_order_seq_cst) == state_t::done; });
  shard.waiters.fetch_sub(1, std::memory_order_relaxed);
}

bool cpp_read_ahead_t::obtain_unless_under_way(entry_t& entry, scratch_t& scratch) {
  if (claim(entry)) {
    read_claimed(entry, true, scratch);
    return true;
  }
  return entry.state.load(std::memory_order_acquire) == state_t::done;
}

bool cpp_read_ahead_t::may_be_spoilt(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM || error == ECANCELED;
}

void cpp_read_ahead_t::reread_alone(entry_t& entry) {
  stop_workers();
  read_into(entry.name, entry.read, walk_scratch_);
  entry.read_by_worker = false;
}

const cpp_read_t& cpp_read_ahead_t::get(entry_t& entry) {
  if (!workers_.empty()) pool_.top_up();
  obtain(entry);
  if (entry.read.error != 0 && entry.read_by_worker && may_be_spoilt(entry.read.error))
    reread_alone(entry);
  return entry.read;
}

void cpp_read_ahead_t::resolve(entry_t& entry, scratch_t& scratch) {
  string_t candidate;
  std::vector<entry_t*> first_choices;
  first_choices.reserve(entry.read.lines().size());
  bool stopped = false;
  entry.read.for_each_include([&](bool angle, std::string_view name) {
    if (stopped || stopping_) {
      stopped = true;
      return;
    }
    entry_t* first_choice = nullptr;
    bool first = true;
    cpp_for_each_candidate(entry.name, angle, name, include_paths_, candidate,
                           [this, &first, &first_choice, &scratch](const string_t& c) {
                             entry_t& tried = this->entry(c.view());
                             // A file another thread is reading: rather than wait for it,
                             // the worker leaves the line to the walk and goes on.
                             if (!obtain_unless_under_way(tried, scratch)) return true;
                             bool readable = tried.read.error == 0;
                             if (readable && first) first_choice = &tried;
                             first = false;
                             // A spoilt answer is no answer: the walk tries this line itself.
                             return readable || may_be_spoilt(tried.read.error);
                           });
    first_choices.push_back(first_choice);
  });
  if (stopped) return;
  entry.first_choices = std::move(first_choices);
  entry.resolved.store(true, std::memory_order_release);
}

void cpp_read_ahead_t::push(task_t task) {
  {
    std::lock_guard<std::mutex> lock(tasks_mutex_);
    if (stopping_) return;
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

void cpp_read_ahead_t::run(const task_t& task, scratch_t& scratch) {
  if (!task.resolve_only) {
    // Claimed meanwhile by a thread that needed it at once: that one reads it. The thread that
    // has just read a file goes on with its includes (read_claimed queues them).
    if (claim(*task.entry)) read_claimed(*task.entry, true, scratch);
    return;
  }
  resolve(*task.entry, scratch);
}

void cpp_read_ahead_t::work() {
  use_own_descriptor_table();
  scratch_t scratch;
  scratch.resolves_own = true;
  for (;;) {
    task_t task{};
    {
      std::unique_lock<std::mutex> lock(tasks_mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    run(task, scratch);
    // Resolving reads candidates, which adds their entries in turn: the list is done with
    // when it is empty (or the walk no longer wants answers).
    while (!scratch.to_resolve.empty() && !stopping_) {
      entry_t* entry = scratch.to_resolve.back();
      scratch.to_resolve.pop_back();
      resolve(*entry, scratch);
    }
  }
}

}  // namespace zelkc
