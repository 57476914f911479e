// The fake clock: posted tasks and timers run in time order as the test advances it.
#include "toolkit/loop/fake_loop.h"

#include <cassert>

namespace tk {

void FakeLoop::post(Task task) {
  tasks_.push_back(std::move(task));
}

TimerId FakeLoop::startTimer(Duration delay, Repeat repeat, Task task) {
  assert(delay.count() >= 0 && "a timer cannot fire in the past");
  // A stored period of zero is how runOneTimer() tells a one-shot timer, so a periodic one with no
  // delay would fire once and be erased.
  assert((repeat == Repeat::once || delay.count() > 0) && "a periodic timer needs a positive period");
  TimerId id = next_id_++;
  timers_[id] = Timer{now_ + delay, repeat == Repeat::periodic ? delay : Duration{0}, std::move(task)};
  return id;
}

void FakeLoop::cancelTimer(TimerId id) {
  timers_.erase(id);
}

// Shares ownership of the inbox, so a handback that outlives the loop still has a valid mutex and
// queue to write to.
class FakeLoop::InboxTarget final : public Handback::Target {
 public:
  explicit InboxTarget(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
  void deliver(Task task) override {
    std::lock_guard lock(inbox_->mutex);
    inbox_->arrived.push_back(std::move(task));
    // Queued and counted down under one lock, so a waiting runTasks() cannot see zero open
    // handbacks while the task is still missing.
    --inbox_->open;
    inbox_->changed.notify_all();
  }
  void abandon() override {
    std::lock_guard lock(inbox_->mutex);
    --inbox_->open;
    // Must notify although no task arrived: dropping the last open handback is what lets a waiting
    // runTasks() return.
    inbox_->changed.notify_all();
  }

 private:
  std::shared_ptr<Inbox> inbox_;
};

Handback FakeLoop::handback() {
  std::lock_guard lock(inbox_->mutex);
  ++inbox_->open;
  return Handback(std::make_shared<InboxTarget>(inbox_));
}

// Arrives like a handback's task but was never counted as open: nothing waits for it.
class FakeLoop::MailboxTarget final : public Handback::Target {
 public:
  explicit MailboxTarget(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
  void deliver(Task task) override {
    std::lock_guard lock(inbox_->mutex);
    inbox_->arrived.push_back(std::move(task));
    inbox_->changed.notify_all();
  }
  void abandon() override {}

 private:
  std::shared_ptr<Inbox> inbox_;
};

Mailbox FakeLoop::mailbox() {
  return Mailbox(std::make_shared<MailboxTarget>(inbox_));
}

bool FakeLoop::hasWork() const {
  std::lock_guard lock(inbox_->mutex);
  return !tasks_.empty() || !timers_.empty() || inbox_->open > 0 || !inbox_->arrived.empty();
}

void FakeLoop::runPending() {
  runTasks(/*wait_for_handbacks=*/true);
}

void FakeLoop::runReady() {
  runTasks(/*wait_for_handbacks=*/false);
}

void FakeLoop::runTasks(bool wait_for_handbacks) {
  for (;;) {
    // The inbox is consulted only once the local queue is empty. Its lock ends with this block, so
    // a running task may itself call handback() or post to a mailbox.
    if (tasks_.empty()) {
      std::unique_lock lock(inbox_->mutex);
      if (wait_for_handbacks)
        inbox_->changed.wait(lock, [this] { return !inbox_->arrived.empty() || inbox_->open == 0; });
      if (inbox_->arrived.empty()) return;
      for (Task& task : inbox_->arrived) tasks_.push_back(std::move(task));
      inbox_->arrived.clear();
    }
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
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
  // Copied, because a periodic timer needs its task again and the task may cancel its own timer.
  // Rescheduling or erasing comes before the call for the same reason: a cancel from inside then
  // sticks.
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
  // Fixed before anything runs, since runOneTimer() moves now_. From 0, advance(100) with a
  // periodic timer of 40 fires it at 40 and 80, leaves it due at 120 and ends at 100.
  const TimePoint limit = now_ + by;
  runPending();
  while (runOneTimer(limit)) runPending();
  now_ = limit;
  runPending();
}

}  // namespace tk
