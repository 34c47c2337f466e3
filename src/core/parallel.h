// Helper threads for the steps of a build that are many independent questions to the file
// system: how many to start, and a fork-join loop over a range. A machine that refuses a
// thread gets the work done with the threads it gave.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zelkc {

// What this process may take of the machine: the processors it may run on, and how many
// helper threads its resource limits leave room for (a helper reserves a stack and a malloc
// arena of its own, and holds a descriptor while it reads). Filled by the platform layer.
struct machine_share_t {
  unsigned processors = 1;
  unsigned helper_room = 0xFFFFFFFFu;
};

// Threads worth adding to a calling thread that mostly waits for them: one per processor, at
// most seven (beyond that the file system's own locks take the gain); none on one processor;
// never more than the limits leave room for, since helpers must never make a run fail that
// would succeed without them.
inline unsigned helper_thread_count(machine_share_t share) {
  unsigned wanted = share.processors <= 1 ? 0 : std::min(share.processors, 7u);
  return std::min(wanted, share.helper_room);
}

// The same for a calling thread that does its share of the work: one helper fewer.
inline unsigned sharing_helper_count(machine_share_t share) {
  unsigned helpers = helper_thread_count(share);
  return helpers == 0 ? 0 : helpers - 1;
}

// Starts up to count threads running f; stops early, without an error, when the system
// refuses one.
template <typename F>
void start_threads(std::vector<std::thread>& threads, unsigned count, const F& f) {
  threads.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.emplace_back(f);
    } catch (const std::system_error&) {
      return;
    }
  }
}

// Calls f(i) for every i below n, on the calling thread and up to helpers more, and returns
// when every call has returned. The indices are handed out in ascending blocks of block (a
// block is worth a thread's start: make it larger the cheaper one call is). f must not throw:
// running out of memory ends the process (core/alloc.h), on whatever thread it happens.
template <typename F>
void parallel_for(size_t n, unsigned helpers, const F& f, size_t block = 64) {
  if (block == 0) block = 1;
  std::atomic<size_t> next{0};
  auto work = [&, block]() noexcept {
    for (size_t start; (start = next.fetch_add(block)) < n;) {
      for (size_t i = start, end = std::min(n, start + block); i < end; ++i) f(i);
    }
  };
  // No more threads than blocks beyond the caller's first.
  size_t blocks = (n + block - 1) / block;
  std::vector<std::thread> threads;
  start_threads(threads,
                blocks <= 1 ? 0u : static_cast<unsigned>(std::min<size_t>(helpers, blocks - 1)),
                work);
  work();
  for (std::thread& thread : threads) thread.join();
}

// The same fork-join loop for work that comes in many small batches with long waits between
// them (a build examining files again after each of its commands): the helpers are started
// once, on the first batch, and sleep between batches, so a batch costs a wake-up instead of
// a thread's start. A helper that wakes too late for a batch finds it closed and sleeps on;
// run() waits only for the helpers that took part. One thread calls run() at a time.
class helper_pool_t {
 public:
  explicit helper_pool_t(unsigned helpers) : wanted_(helpers) {}
  helper_pool_t(const helper_pool_t&) = delete;
  helper_pool_t& operator=(const helper_pool_t&) = delete;

  ~helper_pool_t() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Calls f(i) for every i below n, on the calling thread and the helpers that wake in time,
  // and returns when every call has returned. f must not throw.
  template <typename F>
  void run(size_t n, const F& f, size_t block = 16) {
    if (n == 0) return;
    if (!started_) {
      started_ = true;
      start_threads(threads_, wanted_, [this]() noexcept { serve(); });
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      call_ = [](const void* job, size_t i) { (*static_cast<const F*>(job))(i); };
      job_ = &f;
      count_ = n;
      block_ = block == 0 ? 1 : block;
      next_.store(0, std::memory_order_relaxed);
      open_ = true;
      ++batch_;
    }
    if (!threads_.empty()) wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    done_.wait(lock, [this] { return taking_part_ == 0; });
  }

 private:
  void work() noexcept {
    for (size_t start; (start = next_.fetch_add(block_)) < count_;) {
      for (size_t i = start, end = std::min(count_, start + block_); i < end; ++i) call_(job_, i);
    }
  }

  void serve() noexcept {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (open_ && batch_ != seen); });
      if (stopping_) return;
      seen = batch_;
      ++taking_part_;
      lock.unlock();
      work();
      lock.lock();
      if (--taking_part_ == 0) done_.notify_one();
    }
  }

  unsigned wanted_;
  bool started_ = false;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stopping_ = false;
  bool open_ = false;  // a batch is on: helpers that wake now take part
  uint64_t batch_ = 0;
  unsigned taking_part_ = 0;
  // The batch, written under the lock before it opens.
  void (*call_)(const void*, size_t) = nullptr;
  const void* job_ = nullptr;
  size_t count_ = 0;
  size_t block_ = 1;
  std::atomic<size_t> next_{0};
};

}  // namespace zelkc
