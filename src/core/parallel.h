// Helper threads for the steps of a build that are many independent questions to the file
// system: how many to start, and a fork-join loop over a range. A machine that refuses a
// thread gets the work done with the threads it gave.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace zelkc {

// Threads worth adding to the calling one on a machine with that many processors: as many
// as there are processors (the calling thread mostly waits for them, so one per processor
// keeps the processors busy), at most seven (beyond that the file system's own locks take
// the gain); none on one processor.
inline unsigned helper_thread_count(unsigned processors) {
  return processors <= 1 ? 0 : std::min(processors, 7u);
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
// when every call has returned. The indices are handed out in ascending blocks.
template <typename F>
void parallel_for(size_t n, unsigned helpers, const F& f) {
  constexpr size_t block = 64;
  std::atomic<size_t> next{0};
  auto work = [&next, n, &f] {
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

}  // namespace zelkc
