/*
 * Drives a loop whose clock moves only when a test advances it, and checks the order and the
 * instant at which tasks, timers and work handed over from other threads run. Each test schedules
 * closures that write to its own log, string or counter, turns the loop with advance(),
 * runPending() or runReady(), and compares what was written. Tests that start a thread join it
 * before they read the log.
 */
#include "toolkit/loop/fake_loop.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tk {
namespace {

using std::chrono::milliseconds;

TEST(FakeLoop, RunsTasksAndTimersInTimeOrder) {
  FakeLoop loop;
  std::vector<std::string> log;
  loop.startTimer(milliseconds(30), Repeat::once,
                  [&] { log.push_back("30 @" + std::to_string(loop.now().count())); });
  loop.startTimer(milliseconds(10), Repeat::once, [&] {
    log.push_back("10 @" + std::to_string(loop.now().count()));
    loop.post([&] { log.push_back("posted by 10"); });
  });
  loop.post([&] { log.push_back("task"); });
  EXPECT_TRUE(log.empty()) << "nothing runs inside the call that schedules it";

  loop.advance(milliseconds(20));
  // now() counts microseconds, so the 10 ms timer reads 10000. What it posts runs within the same
  // advance, and the clock still ends at the full 20 ms.
  EXPECT_EQ(log, (std::vector<std::string>{"task", "10 @10000", "posted by 10"}));
  EXPECT_EQ(loop.now().count(), 20000);
  loop.advance(milliseconds(20));
  // This advance ends at 40 ms, yet the callback reads the instant it was due.
  EXPECT_EQ(log.back(), "30 @30000");
  EXPECT_FALSE(loop.hasWork());
}

TEST(FakeLoop, PeriodicTimerTicksUntilCancelledEvenFromItsOwnTick) {
  FakeLoop loop;
  int ticks = 0;
  // Declared before the timer starts, so that the callback can capture it by reference and read
  // the id assigned afterwards.
  TimerId id = 0;
  id = loop.startTimer(std::chrono::seconds(2), Repeat::periodic, [&] {
    if (++ticks == 3) loop.cancelTimer(id);
  });
  loop.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(ticks, 0) << "the first tick comes one period after the start";
  // The clock goes from 1999 to 11999 ms, room for five ticks (2, 4, 6, 8 and 10 s); cancelling in
  // the third leaves 3.
  loop.advance(std::chrono::seconds(10));
  EXPECT_EQ(ticks, 3);
  loop.cancelTimer(id);  // cancelling twice is harmless
  loop.cancelTimer(12345);
}

TEST(FakeLoop, SimultaneousTimersRunInStartOrder) {
  FakeLoop loop;
  std::string order;
  loop.startTimer(milliseconds(5), Repeat::once, [&] { order += "a"; });
  loop.startTimer(milliseconds(5), Repeat::once, [&] { order += "b"; });
  loop.advance(milliseconds(5));
  EXPECT_EQ(order, "ab");
}

// Checks that work on another thread finishes within the fake instant it started in, and that a handback
// dropped without posting does not keep the loop waiting. The thread only starts once the loop runs.
TEST(FakeLoop, RunPendingWaitsForOpenHandbacks) {
  FakeLoop loop;
  std::vector<std::string> log;
  // Holds the worker back until the local task has logged, which fixes the order of the two
  // entries.
  std::promise<void> loop_running;
  Handback late = loop.handback();
  Handback dropped = loop.handback();
  EXPECT_TRUE(loop.hasWork());
  std::thread worker([running = loop_running.get_future(), late = std::move(late),
                      dropped = std::move(dropped), &log]() mutable {
    running.wait();
    { Handback gone = std::move(dropped); }
    // The closure runs on the loop's thread, so the log needs no lock.
    late.post([&log] { log.push_back("from the thread"); });
  });
  loop.post([&] {
    log.push_back("local");
    loop_running.set_value();
  });
  loop.runPending();
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"local", "from the thread"}));
  EXPECT_EQ(loop.now().count(), 0);
  EXPECT_FALSE(loop.hasWork());
}

// The handback is used only after the first turn, on this same thread, so a call that waited for
// it would never return.
TEST(FakeLoop, RunReadyRunsOnlyWhatHasArrived) {
  FakeLoop loop;
  std::vector<std::string> log;
  Handback handback = loop.handback();
  loop.post([&log] { log.push_back("local"); });
  loop.runReady();
  EXPECT_EQ(log, std::vector<std::string>{"local"}) << "returns with the handback still open";
  EXPECT_TRUE(loop.hasWork());
  std::thread([&handback, &log] { handback.post([&log] { log.push_back("from the thread"); }); }).join();
  loop.runReady();
  EXPECT_EQ(log, (std::vector<std::string>{"local", "from the thread"}));
  EXPECT_FALSE(loop.hasWork());
}

// Checks that a mailbox keeps no loop waiting, and that what other threads post to it, as often as they do,
// runs at the loop's next turn in the order it came.
TEST(FakeLoop, AMailboxTakesManyPostsAndKeepsNothingWaiting) {
  FakeLoop loop;
  std::vector<std::string> log;
  const Mailbox mailbox = loop.mailbox();
  EXPECT_FALSE(loop.hasWork());
  // Would hang here if a mailbox counted as an open handback.
  loop.runPending();
  std::thread([&mailbox, &log] {
    mailbox.post([&log] { log.push_back("first"); });
    mailbox.post([&log] { log.push_back("second"); });
  }).join();
  EXPECT_TRUE(loop.hasWork());
  loop.runReady();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  std::thread([&mailbox, &log] { mailbox.post([&log] { log.push_back("third"); }); }).join();
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_FALSE(loop.hasWork());
}

}  // namespace
}  // namespace tk
