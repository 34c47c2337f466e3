// change_signal_t: waiting until an atomic state that other threads publish has changed, on
// std::mutex and std::condition_variable alone. std::atomic::wait is not used for this:
// where the C++ library has no futex to build it on (mingw-w64's GCC 12 for Windows), its
// fallback can miss a wake-up and leave a waiter asleep for good.
//
// The protocol: a thread that changes a state another may wait for stores it, then calls
// notify_all(); a waiter calls wait_while(state, seen) with the value it saw. A waiter
// counts itself in before it looks at the state under the mutex, and the notifier looks at
// that count only after its store (both sequentially consistent), so either the waiter sees
// the new value or the notifier sees the waiter and wakes it under the same mutex. When no
// thread waits, notify_all costs one load.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zelkc {

class change_signal_t {
 public:
  // Returns once state no longer holds seen (at once if it already differs). Any number of
  // states may share one signal; a change of one wakes the waiters of all, who look again.
  template <typename T>
  void wait_while(const std::atomic<T>& state, T seen) {
    if (state.load(std::memory_order_acquire) != seen) return;
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (state.load(std::memory_order_seq_cst) == seen) changed_.wait(lock);
    }
    waiters_.fetch_sub(1, std::memory_order_relaxed);
  }

  // Wakes every waiter; called after each store a waiter may be waiting for.
  void notify_all() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_relaxed) == 0) return;
    // Taking the mutex orders the wake-up after a waiter's look at the state: a waiter that
    // has looked is asleep in wait (which released the mutex) by the time this gets it.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<uint32_t> waiters_{0};
};

}  // namespace zelkc
