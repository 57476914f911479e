// A UiLoop on a fake clock, for tests: time moves only when the test advances it.
#pragma once

#include <deque>
#include <map>

#include "toolkit/loop/ui_loop.h"

namespace tk {

class FakeLoop final : public UiLoop {
 public:
  void post(Task task) override;
  TimerId startTimer(Duration delay, Repeat repeat, Task task) override;
  void cancelTimer(TimerId id) override;
  TimePoint now() const override { return now_; }

  // Moves the clock forward by `by`, running every posted task and every timer that falls due on the way,
  // in time order (tasks posted at one instant run before the clock moves on).
  void advance(Duration by);
  // Runs posted tasks (and tasks they post) without moving the clock.
  void runPending();
  // True when a task is waiting or a timer is armed.
  bool hasWork() const { return !tasks_.empty() || !timers_.empty(); }
  // Time of the earliest armed timer, if any.
  bool nextTimerDue(TimePoint* due) const;

 private:
  struct Timer {
    TimePoint due;
    Duration period;  // zero for one-shot timers
    Task task;
  };
  // Runs the earliest timer due at or before `limit`; false when there is none.
  bool runOneTimer(TimePoint limit);

  TimePoint now_{0};
  std::deque<Task> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId next_id_ = 1;
};

}  // namespace tk
