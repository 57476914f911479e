// The fake clock: posted tasks and timers run in time order as the test advances it.
#include "toolkit/loop/fake_loop.h"

#include <cassert>

namespace tk {

void FakeLoop::post(Task task) {
  tasks_.push_back(std::move(task));
}

TimerId FakeLoop::startTimer(Duration delay, Repeat repeat, Task task) {
  assert(delay.count() >= 0 && "a timer cannot fire in the past");
  assert((repeat == Repeat::once || delay.count() > 0) && "a periodic timer needs a positive period");
  TimerId id = next_id_++;
  timers_[id] = Timer{now_ + delay, repeat == Repeat::periodic ? delay : Duration{0}, std::move(task)};
  return id;
}

void FakeLoop::cancelTimer(TimerId id) {
  timers_.erase(id);
}

void FakeLoop::runPending() {
  while (!tasks_.empty()) {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
}

bool FakeLoop::nextTimerDue(TimePoint* due) const {
  bool found = false;
  for (const auto& [id, timer] : timers_) {
    if (!found || timer.due < *due) *due = timer.due;
    found = true;
  }
  return found;
}

bool FakeLoop::runOneTimer(TimePoint limit) {
  // Earliest due first; among equals the one started first (lowest id).
  auto earliest = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due <= limit && (earliest == timers_.end() || it->second.due < earliest->second.due))
      earliest = it;
  }
  if (earliest == timers_.end()) return false;
  now_ = earliest->second.due;
  Task task = earliest->second.task;
  if (earliest->second.period.count() > 0)
    earliest->second.due += earliest->second.period;
  else
    timers_.erase(earliest);
  task();
  return true;
}

void FakeLoop::advance(Duration by) {
  assert(by.count() >= 0 && "the fake clock only moves forward");
  const TimePoint limit = now_ + by;
  runPending();
  while (runOneTimer(limit)) runPending();
  now_ = limit;
  runPending();
}

}  // namespace tk
