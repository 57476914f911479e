// GLib sources behind UiLoop: idle sources for posted tasks, timeout sources for timers.
#include "toolkit/testing/glib_loop.h"

#include <cassert>

namespace tk {

struct GLibLoop::Timer {
  GLibLoop* loop;
  TimerId id;
  Repeat repeat;
  Task task;
  guint source = 0;
};

GLibLoop::GLibLoop() = default;

GLibLoop::~GLibLoop() {
  for (auto& [id, timer] : timers_) g_source_remove(timer->source);
}

namespace {

// Default idle priority would let redraws starve tasks; tasks run at default priority, in FIFO order.
// g_idle_add_full may be called from any thread.
void addIdleTask(Task task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

class IdleTarget final : public Handback::Target {
 public:
  void deliver(Task task) override { addIdleTask(std::move(task)); }
  void abandon() override {}
};

}  // namespace

Handback GLibLoop::handback() {
  return Handback(std::make_shared<IdleTarget>());
}

Mailbox GLibLoop::mailbox() {
  return Mailbox(std::make_shared<IdleTarget>());
}

void GLibLoop::post(Task task) {
  addIdleTask(std::move(task));
}

gboolean GLibLoop::timerFired(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  GLibLoop* loop = timer->loop;
  const TimerId id = timer->id;
  if (timer->repeat == Repeat::once) {
    // The entry goes before the task runs, so the task may start a new timer or cancel this id freely.
    Task task = std::move(timer->task);
    loop->timers_.erase(id);
    task();
    return G_SOURCE_REMOVE;
  }
  Task task = timer->task;  // a copy: the task may cancel its own timer
  task();
  return G_SOURCE_CONTINUE;
}

TimerId GLibLoop::startTimer(Duration delay, Repeat repeat, Task task) {
  assert(delay.count() >= 0 && "a timer cannot fire in the past");
  assert((repeat == Repeat::once || delay.count() > 0) && "a periodic timer needs a positive period");
  const TimerId id = next_id_++;
  auto timer = std::make_unique<Timer>(Timer{this, id, repeat, std::move(task)});
  const guint interval_ms = static_cast<guint>((delay.count() + 999) / 1000);
  timer->source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, interval_ms, &GLibLoop::timerFired, timer.get(), nullptr);
  timers_.emplace(id, std::move(timer));
  return id;
}

void GLibLoop::cancelTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  g_source_remove(it->second->source);
  timers_.erase(it);
}

}  // namespace tk
