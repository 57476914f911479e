// The library's posted tasks and timers on the GLib main loop.
#include "engine/gtk/tb_host_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace tb {
namespace {

using tbtest::spinUntil;

// What the timers under test record: each firing and each release of their data.
struct Journal {
  std::vector<std::string> entries;
  HostTimers* timers = nullptr;
  uint64_t cancel_on_fire = 0;  // a timer the next firing cancels
  int64_t fired_at = 0;
};

struct Tagged {
  Journal* journal;
  std::string name;
};

void record_cb(void* data) {
  auto* tagged = static_cast<Tagged*>(data);
  tagged->journal->entries.push_back("fire " + tagged->name);
  tagged->journal->fired_at = g_get_monotonic_time();
  if (tagged->journal->cancel_on_fire != 0) {
    tagged->journal->timers->cancel(tagged->journal->cancel_on_fire);
    tagged->journal->cancel_on_fire = 0;
  }
}

void release_cb(void* data) {
  auto* tagged = static_cast<Tagged*>(data);
  tagged->journal->entries.push_back("release " + tagged->name);
  delete tagged;
}

size_t countOf(const std::vector<std::string>& entries, const std::string& entry) {
  return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
}

// Checks that posted tasks never run inside the posting call and then run in the order posted.
TEST(HostLoop, PostedTasksRunLaterInOrder) {
  std::vector<int> order;
  static std::vector<int>* sink;
  sink = &order;
  static int values[] = {0, 1, 2, 3, 4};
  for (int& value : values) postTask([](void* data) { sink->push_back(*static_cast<int*>(data)); }, &value);
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Checks that a one-shot timer fires once, not before its delay, and releases its data after firing.
TEST(HostLoop, OneShotTimerFiresOnceThenReleases) {
  Journal journal;
  HostTimers timers;
  journal.timers = &timers;
  const int64_t started = g_get_monotonic_time();
  const uint64_t id = timers.start(20000, false, record_cb, new Tagged{&journal, "once"}, release_cb);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(journal.entries.empty()) << "never inside the starting call";
  ASSERT_TRUE(spinUntil([&] { return countOf(journal.entries, "release once") == 1; }));
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"fire once", "release once"}));
  EXPECT_GE(journal.fired_at - started, 20000);
  EXPECT_EQ(timers.running(), 0u);
  timers.cancel(id);  // finished: cancelling does nothing
  EXPECT_EQ(journal.entries.size(), 2u);
}

// Checks that a periodic timer keeps firing until cancelled and releases its data exactly once, after the
// last firing; cancelling from inside its own task is allowed.
TEST(HostLoop, PeriodicTimerFiresUntilCancelledFromItsOwnTask) {
  Journal journal;
  HostTimers timers;
  journal.timers = &timers;
  const uint64_t id = timers.start(2000, true, record_cb, new Tagged{&journal, "tick"}, release_cb);
  ASSERT_TRUE(spinUntil([&] { return countOf(journal.entries, "fire tick") >= 3; }));
  journal.cancel_on_fire = id;
  ASSERT_TRUE(spinUntil([&] { return countOf(journal.entries, "release tick") == 1; }));
  EXPECT_EQ(journal.entries.back(), "release tick");
  const size_t fires = countOf(journal.entries, "fire tick");
  EXPECT_GE(fires, 4u);
  // Nothing fires after the release.
  bool later = false;
  postTask([](void* flag) { *static_cast<bool*>(flag) = true; }, &later);
  ASSERT_TRUE(spinUntil([&] { return later; }));
  EXPECT_EQ(countOf(journal.entries, "fire tick"), fires);
  EXPECT_EQ(timers.running(), 0u);
}

// Checks that cancelling before the timer is due releases the data at once and it never fires; unknown ids
// are ignored; ids are distinct and non-zero.
TEST(HostLoop, CancelledTimerNeverFires) {
  Journal journal;
  HostTimers timers;
  journal.timers = &timers;
  const uint64_t soon = timers.start(1000, false, record_cb, new Tagged{&journal, "soon"}, release_cb);
  const uint64_t cancelled =
      timers.start(500, false, record_cb, new Tagged{&journal, "cancelled"}, release_cb);
  EXPECT_NE(soon, cancelled);
  EXPECT_NE(cancelled, 0u);
  timers.cancel(cancelled);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"release cancelled"}));
  timers.cancel(cancelled);
  timers.cancel(987654);
  ASSERT_TRUE(spinUntil([&] { return countOf(journal.entries, "release soon") == 1; }));
  EXPECT_EQ(countOf(journal.entries, "fire cancelled"), 0u);
  EXPECT_EQ(countOf(journal.entries, "release cancelled"), 1u);
}

// Checks that timers still running when their table goes are cancelled and release their data.
TEST(HostLoop, DestroyingTheTableReleasesRunningTimers) {
  Journal journal;
  {
    HostTimers timers;
    journal.timers = &timers;
    timers.start(60000000, false, record_cb, new Tagged{&journal, "far"}, release_cb);
    timers.start(60000000, true, record_cb, new Tagged{&journal, "periodic"}, release_cb);
  }
  EXPECT_EQ(countOf(journal.entries, "release far"), 1u);
  EXPECT_EQ(countOf(journal.entries, "release periodic"), 1u);
  EXPECT_EQ(journal.entries.size(), 2u);
}

}  // namespace
}  // namespace tb
