// SerialWorker: jobs in the order given, one at a time, all finished when it goes.
#include "toolkit/async/serial_worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <vector>

namespace tk {
namespace {

// Checks the order of jobs, one at a time, and that the destructor runs the queued ones before it returns.
TEST(SerialWorker, RunsJobsOneAfterAnotherInOrderAndFinishesThemBeforeItGoes) {
  std::vector<int> done;
  std::mutex mutex;
  int running = 0;
  bool overlapped = false;
  {
    SerialWorker worker;
    for (int i = 0; i < 200; ++i) {
      worker.run([&, i] {
        {
          std::lock_guard lock(mutex);
          overlapped = overlapped || ++running > 1;
          done.push_back(i);
        }
        std::lock_guard lock(mutex);
        --running;
      });
    }
  }
  std::vector<int> expected(200);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(done, expected);
  EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace tk
