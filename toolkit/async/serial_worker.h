// One background thread that runs jobs one after another, in the order given, so slow work (disk) stays off
// the UI thread without reordering. Results go back to the loop through a Handback taken before the job.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tk {

class SerialWorker {
 public:
  SerialWorker() = default;
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;
  // Runs what is still queued, then joins: a rewrite under way when the program ends still reaches disk.
  ~SerialWorker();

  // Queues `job`; the thread starts with the first job, so a process that forks before using it forks
  // with a single thread.
  void run(std::function<void()> job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tk
