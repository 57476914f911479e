// The production loop's queue of posted tasks, on a host that only records what it is asked to run.
#include "toolkit/host/host_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/host/host.h"

namespace tk {
namespace {

// The host's task queue, run only when a test says so.
std::vector<std::pair<TbTaskFn, void*>> host_tasks;

void recordPost(void*, TbTaskFn fn, void* data) {
  host_tasks.emplace_back(fn, data);
}

class HostLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_tasks.clear();
    TbHostApi api{};
    api.post_task = recordPost;
    attachHost(&api);
  }
  void TearDown() override {
    runHostTasks();
    detachHost();
  }
  static void runHostTasks() {
    while (!host_tasks.empty()) {
      auto [fn, data] = host_tasks.front();
      host_tasks.erase(host_tasks.begin());
      fn(data);
    }
  }

  HostLoop loop_;
};

// A tap's chain of posted steps must be done before the frame that shows the tap is built, even when the
// host runs its own posted tasks only after that frame (GTK flushes input at a frame's start).
TEST_F(HostLoopTest, TasksPostedBeforeAFrameRunAtItsStartInOrder) {
  std::vector<std::string> log;
  loop_.post([&] {
    log.push_back("a");
    loop_.post([&] { log.push_back("c, posted by a"); });
  });
  loop_.post([&] { log.push_back("b"); });
  EXPECT_TRUE(log.empty()) << "nothing runs inside post()";
  EXPECT_EQ(host_tasks.size(), 1u) << "one host task carries the whole queue";

  loop_.runPostedBeforeFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c, posted by a"}));

  runHostTasks();
  EXPECT_EQ(log.size(), 3u) << "the host task finds the queue run and runs nothing twice";
  loop_.post([&] { log.push_back("d"); });
  ASSERT_EQ(host_tasks.size(), 1u) << "a post after the queue ran asks the host again";
  runHostTasks();
  EXPECT_EQ(log.back(), "d");
}

// A task that posts itself forever gives the host its turn (input, frames) instead of holding the thread.
TEST_F(HostLoopTest, ATaskThatPostsItselfForeverLeavesTheRestToTheHost) {
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    if (runs < 5000) loop_.post(again);
  };
  loop_.post(again);
  runHostTasks();
  EXPECT_EQ(runs, 5000);

  runs = 0;
  loop_.post(again);
  loop_.runPostedBeforeFrame();
  EXPECT_GT(runs, 0);
  EXPECT_LT(runs, 5000) << "the frame waited for the whole chain";
  ASSERT_EQ(host_tasks.size(), 1u) << "the rest is left to the host task";
  runHostTasks();
  EXPECT_EQ(runs, 5000);
}

}  // namespace
}  // namespace tk
