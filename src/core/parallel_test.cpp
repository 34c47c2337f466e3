// Tests of parallel_for: every index is visited exactly once, whatever the count and the
// number of helpers, at the edges of its blocks too.
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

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

TEST(ParallelFor, AThrowingCallEndsTheLoopAndIsThrownAgain) {
  for (unsigned helpers : {0u, 3u}) {
    std::atomic<int> calls{0};
    EXPECT_THROW(parallel_for(100000, helpers,
                              [&calls](size_t i) {
                                calls.fetch_add(1);
                                if (i == 700) throw std::runtime_error("stop");
                              }),
                 std::runtime_error);
    EXPECT_LT(calls.load(), 100000) << helpers;
  }
}

}  // namespace
}  // namespace zelkc
