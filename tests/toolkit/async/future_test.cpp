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
  ~FutureTest() override { installUiLoop(nullptr); }
  FakeLoop loop_;
};

TEST_F(FutureTest, ContinuationsRunLaterAsTasksInAttachOrder) {
  Promise<int> promise;
  std::vector<std::string> log;
  promise.future().onValue([&](int v) { log.push_back("first " + std::to_string(v)); });
  promise.future().onValue([&](int v) { log.push_back("second " + std::to_string(v)); });
  promise.resolve(7);
  EXPECT_TRUE(log.empty()) << "completion never runs a continuation inline";
  // Attached after completion: still runs after the earlier ones.
  promise.future().onValue([&](int v) { log.push_back("late " + std::to_string(v)); });
  loop_.runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"first 7", "second 7", "late 7"}));
}

TEST_F(FutureTest, ThenChainsValuesFuturesAndCarriesFailuresPastSteps) {
  Promise<int> source;
  bool skipped_step_ran = false;
  std::string outcome;
  source.future()
      .then([](int v) { return v * 2; })
      .then([](int v) { return Future<std::string>::ready("v=" + std::to_string(v)); })
      .listen(
          [&](const Result<std::string>& r) { outcome = r.ok() ? r.value() : "error " + r.error().message; });

  Promise<int> failing;
  std::string failure;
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

}  // namespace
}  // namespace tk
