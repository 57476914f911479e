// The UiLoop of the library in production: tasks and timers go to the host's loop.
#pragma once

#include <deque>

#include "toolkit/loop/ui_loop.h"

namespace tk {

// Tasks posted on the UI thread wait in one queue behind a single host task, so a frame can run them
// first. Tasks handed back from other threads go to the host directly.
class HostLoop final : public UiLoop {
 public:
  void post(Task task) override;
  void runPostedBeforeFrame() override;
  TimerId startTimer(Duration delay, Repeat repeat, Task task) override;
  void cancelTimer(TimerId id) override;
  TimePoint now() const override;
  Handback handback() override;
  Mailbox mailbox() override;

 private:
  static void runQueued(void* loop);
  void runQueue();

  std::deque<Task> queue_;
  bool host_task_pending_ = false;
};

}  // namespace tk
