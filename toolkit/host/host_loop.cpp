// Tasks cross the C seam as heap-held std::functions, released by the host when done.
#include "toolkit/host/host_loop.h"

#include <memory>

#include "engine/fence/fenced.h"
#include "toolkit/host/host.h"

namespace tk {

namespace {
void runOnce(void* data) {
  const std::unique_ptr<Task> task(static_cast<Task*>(data));
  tb::fenced("run a task", *task);
}
void runRepeated(void* data) {
  tb::fenced("run a timer", *static_cast<Task*>(data));
}
void release(void* data) {
  delete static_cast<Task*>(data);
}
}  // namespace

// A task that posts itself again and again must not keep the host's other sources (input, frames) waiting.
constexpr int kTasksPerTurn = 1000;

void HostLoop::post(Task task) {
  queue_.push_back(std::move(task));
  if (host_task_pending_) return;
  host_task_pending_ = true;
  host().post_task(host().host, runQueued, this);
}

void HostLoop::runQueued(void* loop) {
  auto* self = static_cast<HostLoop*>(loop);
  self->host_task_pending_ = false;
  self->runQueue();
}

void HostLoop::runPostedBeforeFrame() {
  runQueue();
}

void HostLoop::runQueue() {
  for (int ran = 0; !queue_.empty(); ++ran) {
    if (ran == kTasksPerTurn) {
      if (!host_task_pending_) {
        host_task_pending_ = true;
        host().post_task(host().host, runQueued, this);
      }
      return;
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    tb::fenced("run a task", task);
  }
}

TimerId HostLoop::startTimer(Duration delay, Repeat repeat, Task task) {
  return host().start_timer(host().host, delay.count(), repeat == Repeat::periodic ? 1 : 0, runRepeated,
                            new Task(std::move(task)), release);
}

void HostLoop::cancelTimer(TimerId id) {
  host().cancel_timer(host().host, id);
}

TimePoint HostLoop::now() const {
  return TimePoint{host().now_us(host().host)};
}

namespace {
// The host's post_task may be called from any thread, so delivering is a plain post.
class HostTarget final : public Handback::Target {
 public:
  void deliver(Task task) override { host().post_task(host().host, runOnce, new Task(std::move(task))); }
  void abandon() override {}
};
}  // namespace

Handback HostLoop::handback() {
  return Handback(std::make_shared<HostTarget>());
}

Mailbox HostLoop::mailbox() {
  return Mailbox(std::make_shared<HostTarget>());
}

}  // namespace tk
