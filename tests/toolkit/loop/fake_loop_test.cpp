#include "toolkit/loop/fake_loop.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(log, (std::vector<std::string>{"task", "10 @10000", "posted by 10"}));
  EXPECT_EQ(loop.now().count(), 20000);
  loop.advance(milliseconds(20));
  EXPECT_EQ(log.back(), "30 @30000");
  EXPECT_FALSE(loop.hasWork());
}

TEST(FakeLoop, PeriodicTimerTicksUntilCancelledEvenFromItsOwnTick) {
  FakeLoop loop;
  int ticks = 0;
  TimerId id = 0;
  id = loop.startTimer(std::chrono::seconds(2), Repeat::periodic, [&] {
    if (++ticks == 3) loop.cancelTimer(id);
  });
  loop.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(ticks, 0) << "the first tick comes one period after the start";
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
// dropped without posting does not keep the loop waiting.
TEST(FakeLoop, RunPendingWaitsForOpenHandbacks) {
  FakeLoop loop;
  std::vector<std::string> log;
  Handback late = loop.handback();
  Handback dropped = loop.handback();
  EXPECT_TRUE(loop.hasWork());
  std::thread worker([&late, &dropped] {
    std::this_thread::sleep_for(milliseconds(50));
    { Handback gone = std::move(dropped); }
    late.post([] {});
  });
  std::thread poster([handback = loop.handback(), &log]() mutable {
    std::this_thread::sleep_for(milliseconds(20));
    handback.post([&log] { log.push_back("from the thread"); });
  });
  loop.post([&] { log.push_back("local"); });
  loop.runPending();
  worker.join();
  poster.join();
  EXPECT_EQ(log, (std::vector<std::string>{"local", "from the thread"}));
  EXPECT_EQ(loop.now().count(), 0);
  EXPECT_FALSE(loop.hasWork());
}

}  // namespace
}  // namespace tk
