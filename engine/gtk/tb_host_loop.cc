// Posted tasks as idle sources, timers as sources with a ready time (GLib's timeouts round to milliseconds).
#include "engine/gtk/tb_host_loop.h"

namespace tb {

namespace {

struct PostedTask {
  TbTaskFn fn;  // the library's task
  void* data;   // passed back to fn
};

// Runs one posted task, once.
gboolean run_posted_task_cb(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  task->fn(task->data);
  return G_SOURCE_REMOVE;
}

}  // namespace

void postTask(TbTaskFn fn, void* data) {
  g_return_if_fail(fn != nullptr);
  auto* task = g_new(PostedTask, 1);
  task->fn = fn;
  task->data = data;
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_task_cb, task, g_free);
}

struct HostTimers::TimerSource {
  GSource source;     // the GSource this extends; must come first
  HostTimers* owner;  // the table that holds the timer while it runs
  uint64_t id;        // the id handed to the library
  int64_t period_us;  // 0 for a one-shot timer
  TbTaskFn fn;        // the library's task
  void* data;         // passed back to fn and destroy
  TbTaskFn destroy;   // (nullable) releases data
};

const GSourceFuncs HostTimers::kFuncs = {nullptr, nullptr, &HostTimers::dispatch, &HostTimers::finalize,
                                         nullptr, nullptr};

// Implements GSourceFuncs::dispatch: runs the task and re-arms a periodic timer.
gboolean HostTimers::dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* timer = reinterpret_cast<TimerSource*>(source);
  if (timer->period_us == 0) {
    // Forgotten before the task runs, so the task may start timers or cancel this id freely. The dispatch
    // holds its own reference, so data stays valid until the task has returned.
    timer->owner->cancel(timer->id);
    timer->fn(timer->data);
    return G_SOURCE_REMOVE;
  }
  // Keep the phase; skip periods that a busy loop missed instead of firing them in a burst.
  const int64_t now = g_source_get_time(source);
  int64_t next = g_source_get_ready_time(source) + timer->period_us;
  if (next <= now) next += ((now - next) / timer->period_us + 1) * timer->period_us;
  g_source_set_ready_time(source, next);
  timer->fn(timer->data);
  return G_SOURCE_CONTINUE;
}

// Implements GSourceFuncs::finalize: the library's data goes once the source is gone.
void HostTimers::finalize(GSource* source) {
  auto* timer = reinterpret_cast<TimerSource*>(source);
  if (timer->destroy != nullptr) timer->destroy(timer->data);
}

HostTimers::~HostTimers() {
  while (!sources_.empty()) cancel(sources_.begin()->first);
}

uint64_t HostTimers::start(int64_t delay_us, bool periodic, TbTaskFn fn, void* data, TbTaskFn destroy) {
  g_return_val_if_fail(fn != nullptr, 0);
  g_return_val_if_fail(delay_us >= 0, 0);
  g_return_val_if_fail(!periodic || delay_us > 0, 0);
  GSource* source = g_source_new(const_cast<GSourceFuncs*>(&kFuncs), sizeof(TimerSource));
  auto* timer = reinterpret_cast<TimerSource*>(source);
  const uint64_t id = next_id_++;
  timer->owner = this;
  timer->id = id;
  timer->period_us = periodic ? delay_us : 0;
  timer->fn = fn;
  timer->data = data;
  timer->destroy = destroy;
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_ready_time(source, g_get_monotonic_time() + delay_us);
  g_source_set_name(source, "tokbell library timer");
  g_source_attach(source, nullptr);
  sources_.emplace(id, source);
  return id;
}

void HostTimers::cancel(uint64_t id) {
  auto found = sources_.find(id);
  if (found == sources_.end()) return;
  GSource* source = found->second;
  sources_.erase(found);
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace tb
