// Tests of change_signal_t: waiters wake for the change they wait for, whichever comes first,
// and a long ping-pong between threads loses no wake-up (a lost one would hang the test).
#include "core/change_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zelkc {
namespace {

TEST(ChangeSignal, ReturnsAtOnceWhenTheStateAlreadyDiffers) {
  change_signal_t signal;
  std::atomic<int> state{2};
  signal.wait_while(state, 1);
  EXPECT_EQ(state.load(), 2);
}

TEST(ChangeSignal, EachWaiterWakesForItsOwnState) {
  change_signal_t signal;
  std::vector<std::atomic<uint8_t>> states(6);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (auto& state : states) {
    waiters.emplace_back([&signal, &state, &woken] {
      signal.wait_while(state, uint8_t{0});
      woken.fetch_add(1);
    });
  }
  // Released in reverse, so every waiter sees changes of states that are not its own first.
  for (size_t i = states.size(); i-- > 0;) {
    states[i].store(1, std::memory_order_release);
    signal.notify_all();
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 6);
}

TEST(ChangeSignal, PingPongLosesNoWakeUp) {
  change_signal_t signal;
  std::atomic<int> turn{0};
  constexpr int rounds = 20000;
  std::thread other([&] {
    for (int i = 1; i < rounds; i += 2) {
      signal.wait_while(turn, i - 1);
      turn.store(i + 1, std::memory_order_release);
      signal.notify_all();
    }
  });
  for (int i = 0; i < rounds; i += 2) {
    turn.store(i + 1, std::memory_order_release);
    signal.notify_all();
    signal.wait_while(turn, i + 1);
  }
  other.join();
  EXPECT_EQ(turn.load(), rounds);
}

}  // namespace
}  // namespace zelkc
