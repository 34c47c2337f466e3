// Tests of parallel_for and the helper pool (every index is visited exactly once, whatever the
// count and the number of helpers, at the edges of its blocks too) and of the helper counts.
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace zelkc {
namespace {

TEST(ParallelFor, VisitsEveryIndexOnce) {
  for (size_t n : {0u, 1u, 63u, 64u, 65u, 128u, 1000u, 10007u}) {
    for (unsigned helpers : {0u, 1u, 3u, 16u}) {
      auto visits = std::make_unique<std::atomic<int>[]>(n + 1);
      parallel_for(n, helpers, [&visits](size_t i) { visits[i].fetch_add(1); });
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(visits[i].load(), 1) << n << " " << helpers << " " << i;
      EXPECT_EQ(visits[n].load(), 0) << n << " " << helpers;
    }
  }
}

// Batch after batch, of every size, with the helpers asleep in between: each batch visits its
// own indices exactly once and has ended when run returns.
TEST(HelperPool, EveryBatchVisitsEachOfItsIndicesOnce) {
  for (unsigned helpers : {0u, 1u, 6u}) {
    helper_pool_t pool(helpers);
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 128u, 1000u, 3u, 4096u}) {
      auto visits = std::make_unique<std::atomic<int>[]>(n + 1);
      pool.run(n, [&visits](size_t i) { visits[i].fetch_add(1); });
      for (size_t i = 0; i <= n; ++i)
        ASSERT_EQ(visits[i].load(), i < n ? 1 : 0) << n << " " << helpers << " " << i;
    }
  }
}

TEST(HelperThreads, FollowProcessorsAndStayWithinTheLimits) {
  struct case_t {
    unsigned processors, room, waiting, sharing;
  } cases[] = {
      {1, 0xFFFFFFFFu, 0, 0}, {2, 0xFFFFFFFFu, 2, 1}, {15, 0xFFFFFFFFu, 7, 6},
      {15, 3, 3, 2},          {15, 0, 0, 0},          {4, 1, 1, 0},
  };
  for (const case_t& c : cases) {
    machine_share_t share{c.processors, c.room};
    EXPECT_EQ(helper_thread_count(share), c.waiting) << c.processors << " " << c.room;
    EXPECT_EQ(sharing_helper_count(share), c.sharing) << c.processors << " " << c.room;
  }
}

}  // namespace
}  // namespace zelkc
