// A UiLoop on a fake clock, for tests: time moves only when the test advances it.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "toolkit/loop/ui_loop.h"

namespace tk {

class FakeLoop final : public UiLoop {
 public:
  void post(Task task) override;
  // Runs what runReady() runs.
  void runPostedBeforeFrame() override { runReady(); }
  TimerId startTimer(Duration delay, Repeat repeat, Task task) override;
  void cancelTimer(TimerId id) override;
  TimePoint now() const override { return now_; }
  Handback handback() override;
  Mailbox mailbox() override;

  // Moves the clock forward by `by`, running every posted task and every timer that falls due on the way,
  // in time order (tasks posted at one instant run before the clock moves on).
  void advance(Duration by);
  // Runs posted tasks (and tasks they post) without moving the clock. Work handed to another thread counts
  // as taking no fake time: this waits (in real time) until every open handback has posted or been dropped.
  void runPending();
  // Runs posted tasks and those that other threads have handed back so far, without waiting for the rest:
  // what the UI thread can do while work elsewhere is still under way.
  void runReady();
  // True when a task is waiting, a handback is open or a timer is armed.
  bool hasWork() const;

 private:
  struct Timer {
    TimePoint due{};
    Duration period{};  // zero for one-shot timers
    Task task{};
  };
  void runTasks(bool wait_for_handbacks);
  // Runs the earliest timer due at or before `limit`; false when there is none.
  bool runOneTimer(TimePoint limit);

  // Tasks arriving from other threads, and the number of handbacks still open.
  struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> arrived;
    int open = 0;
  };
  class InboxTarget;
  class MailboxTarget;

  TimePoint now_{0};
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::deque<Task> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId next_id_ = 1;
};

}  // namespace tk
