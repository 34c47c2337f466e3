// Tests of the fake platform's process runner: the make engine's scheduler tests rely on it
// keeping the same contract as the real runner, without processes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/process_runner.h"

namespace zelkc {
namespace {

// Renders each result as "tag:status:output" in the order reported, so a test can check order and
// content in one comparison.
std::vector<std::string> finished(const std::vector<finished_command_t>& done) {
  std::vector<std::string> out;
  for (const finished_command_t& f : done) {
    out.push_back(std::to_string(f.tag) + ":" + std::to_string(f.status) + ":" + f.output);
  }
  return out;
}

runner_options_t slots(unsigned n) {
  runner_options_t o;
  o.slots = n;
  return o;
}

// Starting at step 0, "fails" and "quick" last the default one step and "long" three, so the waits
// move the clock to 1, 2 and 3.
TEST(FakeProcessRunner, CommandsEndByTheirDurationsWithScriptedStatusAndOutput) {
  fake_platform_t fake;
  fake.set_duration("long", 3);
  fake.set_exit_code("fails", 2);
  fake.set_output("fails", "error: x\n");
  fake.set_effect("long", [](fake_platform_t& f) { f.add_file("long.o"); });
  auto runner = fake.make_process_runner(slots(3));
  runner->start("long", 1);
  runner->start("fails", 2);
  runner->start("quick", 3);
  EXPECT_FALSE(runner->has_free_slot());
  // Commands are recorded when they start, before any wait.
  EXPECT_EQ(fake.commands_run(), (std::vector<std::string>{"long", "fails", "quick"}));
  std::vector<finished_command_t> done;
  runner->wait(done);
  EXPECT_EQ(finished(done), (std::vector<std::string>{"2:2:error: x\n", "3:0:"}));
  EXPECT_FALSE(fake.exists("long.o"));
  EXPECT_TRUE(runner->has_free_slot());
  // A command started now, at step 1, ends at step 2, before "long" at step 3.
  runner->start("next", 4);
  // wait() appends to the vector, so it is cleared between calls to see only the new results.
  done.clear();
  runner->wait(done);
  EXPECT_EQ(finished(done), std::vector<std::string>{"4:0:"});
  done.clear();
  runner->wait(done);
  EXPECT_EQ(finished(done), std::vector<std::string>{"1:0:"});
  EXPECT_TRUE(fake.exists("long.o"));
  EXPECT_EQ(runner->running(), 0u);
  done.clear();
  // With nothing running, wait() returns at once and adds nothing.
  runner->wait(done);
  EXPECT_TRUE(done.empty());
  // The peak is the first three together; "next" ran beside "long" only.
  EXPECT_EQ(fake.max_running(), 3u);
  EXPECT_EQ(fake.last_runner_options().slots, 3u);
  EXPECT_EQ(runner->interrupt_signal(), 0);
}

TEST(FakeProcessRunner, InterruptStopsWhatRunsWithoutItsEndEffect) {
  fake_platform_t fake;
  // Both effects write the same file, so its contents tell at the end which of them ran last.
  fake.set_start_effect("cc b", [](fake_platform_t& f) { f.add_file("b.o", "half"); });
  fake.set_effect("cc b", [](fake_platform_t& f) { f.add_file("b.o", "whole"); });
  fake.set_interrupt("cc b", SIGINT);
  fake.set_output("cc a", "a says\n");
  fake.set_duration("cc a", 5);
  auto runner = fake.make_process_runner(slots(2));
  runner->start("cc a", 1);
  runner->start("cc b", 2);
  EXPECT_EQ(runner->interrupt_signal(), SIGINT);
  std::vector<finished_command_t> done;
  // Once a signal is in, wait() reports nothing, not even "cc a", which has no interrupt of its
  // own; stop_all() is what empties the runner.
  runner->wait(done);
  EXPECT_TRUE(done.empty());
  runner->stop_all(done);
  // SIGINT is 2, so every running command gets 128 + 2 = 130, and scripted output is still
  // reported.
  EXPECT_EQ(finished(done), (std::vector<std::string>{"1:130:a says\n", "2:130:"}));
  EXPECT_EQ(fake.contents("b.o"), "half");
  EXPECT_EQ(runner->running(), 0u);
}

TEST(FakeProcessRunner, StopWithoutSignalReportsTerm) {
  fake_platform_t fake;
  auto runner = fake.make_process_runner(slots(1));
  runner->start("x", 9);
  std::vector<finished_command_t> done;
  // No signal came, so SIGTERM's number 15 is used: 128 + 15 = 143.
  runner->stop_all(done);
  EXPECT_EQ(finished(done), std::vector<std::string>{"9:143:"});
}

TEST(FakeProcessRunner, AttachedCommandsRunTheirEffectsAndStopAtAnInterrupt) {
  fake_platform_t fake;
  fake.set_exit_code("cc a", 1);
  fake.set_effect("cc a", [](fake_platform_t& f) { f.add_file("a.o"); });
  fake.set_interrupt("cc b", SIGTERM);
  fake.set_effect("cc b", [](fake_platform_t& f) { f.add_file("b.o"); });
  auto runner = fake.make_process_runner(slots(1));
  EXPECT_EQ(runner->run_attached("cc a"), 1);
  EXPECT_TRUE(fake.exists("a.o"));
  // The command starts and is recorded, but the interrupt returns before its end effect, so b.o is
  // never made.
  EXPECT_EQ(runner->run_attached("cc b"), 143);
  EXPECT_FALSE(fake.exists("b.o"));
  EXPECT_EQ(runner->interrupt_signal(), SIGTERM);
  // The signal stays set, so a later command is refused before it starts and is missing from the
  // record below.
  EXPECT_EQ(runner->run_attached("cc c"), 143);
  EXPECT_EQ(fake.commands_run(), (std::vector<std::string>{"cc a", "cc b"}));
}

}  // namespace
}  // namespace zelkc
