// The read-ahead's workers and the hand-over of their answers to the walk.
#include "builtins/cpp_read_ahead.h"

#include <algorithm>

#include "builtins/cpp_reader.h"
#include "core/alloc.h"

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

unsigned cpp_read_ahead_t::default_workers() {
  unsigned processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min(processors - 1, 3u);
}

cpp_read_ahead_t::cpp_read_ahead_t(const string_list_t& include_paths, unsigned workers)
    : include_paths_(include_paths) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

cpp_read_ahead_t::~cpp_read_ahead_t() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void cpp_read_ahead_t::request(std::string_view normal) {
  if (workers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t hash = name_hash(normal);
    if (index_.find(normal, hash) != nullptr) return;
    entry_t& entry = entries_.emplace_back();
    entry.name = string_t(normal);
    index_.insert(&entry, hash);
    tasks_.push_back({&entry, false});
  }
  work_ready_.notify_one();
}

bool cpp_read_ahead_t::claim(std::string_view normal, entry_t*& entry) {
  uint64_t hash = name_hash(normal);
  entry = index_.find(normal, hash);
  if (entry == nullptr) {
    entry = &entries_.emplace_back();
    entry->name = string_t(normal);
    index_.insert(entry, hash);
  } else if (entry->state != state_t::queued) {
    return false;
  }
  entry->state = state_t::reading;
  return true;
}

void cpp_read_ahead_t::read_claimed(entry_t& entry, bool queue_resolve) {
  cpp_read_t& read = entry.read;
  std::string bytes;
  bool whole = false;
  read.error = platform().read_file(std::string(entry.name.view()), whole_read_limit, bytes,
                                    whole, read.info);
  if (read.error == 0 && whole) {
    collecting_sink_t sink(read);
    cpp_scan_bytes(bytes.data(), to_u32(bytes.size()), sink);
    read.scanned = true;
  }
  queue_resolve = queue_resolve && read.scanned && !read.includes.empty() && !workers_.empty();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entry.state = state_t::done;
    if (queue_resolve) tasks_.push_back({&entry, true});
  }
  read_done_.notify_all();
  if (queue_resolve) work_ready_.notify_one();
}

void cpp_read_ahead_t::resolve(const entry_t& entry, memo_t& memo) {
  entry.read.for_each_include([this, &entry, &memo](bool angle, std::string_view name) {
    if (stopping_) return;
    cpp_for_each_candidate(entry.name, angle, name, include_paths_,
                           [this, &memo](const string_t& candidate) {
                             std::string_view key = candidate.view();
                             uint64_t hash = name_hash(key);
                             if (const memo_t::record_t* known = memo.index.find(key, hash))
                               return known->readable;
                             memo_t::record_t& learnt = memo.records.emplace_back();
                             learnt.name = candidate;
                             learnt.readable = get_waiting(key).error == 0;
                             memo.index.insert(&learnt, hash);
                             return learnt.readable;
                           });
  });
}

const cpp_read_t& cpp_read_ahead_t::get_waiting(std::string_view normal) {
  entry_t* entry = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!claim(normal, entry)) {
      read_done_.wait(lock, [entry] { return entry->state == state_t::done; });
      return entry->read;
    }
  }
  // Its includes are the next files the walk will want.
  read_claimed(*entry, true);
  return entry->read;
}

const cpp_read_t& cpp_read_ahead_t::get(std::string_view normal) {
  entry_t* entry = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!claim(normal, entry)) {
      while (entry->state != state_t::done) {
        if (tasks_.empty()) {
          read_done_.wait(lock);
          continue;
        }
        task_t task = tasks_.front();
        tasks_.pop_front();
        lock.unlock();
        run(task, helper_memo_);
        lock.lock();
      }
      return entry->read;
    }
  }
  // Its includes are the next files the walk will want.
  read_claimed(*entry, true);
  return entry->read;
}

void cpp_read_ahead_t::run(const task_t& task, memo_t& memo) {
  if (!task.resolve_only) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Claimed meanwhile by a thread that needed it at once: that one reads it.
      if (task.entry->state != state_t::queued) return;
      task.entry->state = state_t::reading;
    }
    // The thread that has just scanned the file goes on with its includes.
    read_claimed(*task.entry, false);
    if (!task.entry->read.scanned) return;
  }
  resolve(*task.entry, memo);
}

void cpp_read_ahead_t::work() {
  memo_t memo;
  for (;;) {
    task_t task{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    run(task, memo);
  }
}

}  // namespace zelkc
