/*
 * Exercises promises and futures on a fake loop, so the tests decide when continuations run. Each
 * test attaches its callbacks, completes the promises and then calls runPending, which delivers
 * the results. Before that call the callbacks have not run, which is why outcomes are checked only
 * after it.
 */
#include "toolkit/async/future.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/loop/fake_loop.h"

namespace tk {
namespace {

class FutureTest : public ::testing::Test {
 protected:
  FutureTest() { installUiLoop(&loop_); }
  // Runs before loop_ is destroyed, so the installed pointer is cleared while the loop still
  // exists.
  ~FutureTest() override { installUiLoop(nullptr); }
  FakeLoop loop_;
};

// Completion only queues work: the log stays empty after resolve, and a callback attached to an
// already completed future joins the end of the queue instead of running at once.
TEST_F(FutureTest, ContinuationsRunLaterAsTasksInAttachOrder) {
  Promise<int> promise;
  std::vector<std::string> log;
  promise.future().onValue("count", [&](int v) { log.push_back("first " + std::to_string(v)); });
  promise.future().onValue("count", [&](int v) { log.push_back("second " + std::to_string(v)); });
  promise.resolve(7);
  EXPECT_TRUE(log.empty()) << "completion never runs a continuation inline";
  // Attached after completion: still runs after the earlier ones.
  promise.future().onValue("count", [&](int v) { log.push_back("late " + std::to_string(v)); });
  loop_.runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"first 7", "second 7", "late 7"}));
}

TEST_F(FutureTest, ThenChainsValuesFuturesAndCarriesFailuresPastSteps) {
  Promise<int> source;
  bool skipped_step_ran = false;
  std::string outcome;
  // The first step turns 21 into 42. The second returns a future itself, yet the listener receives
  // its string "v=42", not a nested future.
  source.future()
      .then([](int v) { return v * 2; })
      .then([](int v) { return Future<std::string>::ready("v=" + std::to_string(v)); })
      .listen(
          [&](const Result<std::string>& r) { outcome = r.ok() ? r.value() : "error " + r.error().message; });

  Promise<int> failing;
  std::string failure;
  // The step returns nothing, so the listener sees Result<void>; the error from the int promise
  // must cross that change of type without running the step.
  failing.future().then([&](int) { skipped_step_ran = true; }).listen([&](const Result<void>& r) {
    failure = r.ok() ? "ok" : r.error().message;
  });

  source.resolve(21);
  failing.fail(Error{"disk on fire"});
  loop_.runPending();
  EXPECT_EQ(outcome, "v=42");
  EXPECT_EQ(failure, "disk on fire");
  EXPECT_FALSE(skipped_step_ran);
}

// Checks that a caller who only wants the value still sees a failure: one line on standard error per
// failed future, none for a success, and the value callback is skipped.
TEST_F(FutureTest, FailuresOfValueOnlyCallersAreReportedOnceOnStandardError) {
  Promise<int> failing;
  Promise<void> failing_step;
  Promise<int> succeeding;
  bool value_ran = false;
  failing.future().onValue("count the beads", [&](int) { value_ran = true; });
  failing_step.future().reportFailure("ring the bell");
  succeeding.future().onValue("count the rest", [](int) {});
  // A second watcher on the same success, which must stay as silent as the first.
  succeeding.future().reportFailure("count the rest again");

  ::testing::internal::CaptureStderr();
  failing.fail(Error{"the string broke"});
  failing_step.fail(Error{"no bell"});
  succeeding.resolve(3);
  loop_.runPending();
  const std::string reported = ::testing::internal::GetCapturedStderr();

  EXPECT_FALSE(value_ran);
  // Comparing the whole text also proves the order of the lines and that the successful promise
  // added none.
  EXPECT_EQ(reported,
            "tokbell: cannot count the beads: the string broke\n"
            "tokbell: cannot ring the bell: no bell\n");
}

}  // namespace
}  // namespace tk
