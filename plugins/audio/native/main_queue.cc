// One idle source carries every task posted while it waits, so a burst of answers is one wake-up.
#include "plugins/audio/native/main_queue.h"

#include <utility>

#include "engine/fence/fenced.h"

namespace tokbell::audio {

std::shared_ptr<MainQueue> MainQueue::create(GMainContext* context) {
  return std::shared_ptr<MainQueue>(new MainQueue(context ? context : g_main_context_get_thread_default()));
}

MainQueue::MainQueue(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : g_main_context_ref(g_main_context_default())) {}

MainQueue::~MainQueue() {
  g_main_context_unref(context_);
}

void MainQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (scheduled_) return;
  scheduled_ = true;
  GSource* source = g_idle_source_new();
  // The source holds the queue, so a run scheduled before the plugin went away finds it still there.
  g_source_set_callback(source, run_cb, new std::shared_ptr<MainQueue>(shared_from_this()),
                        [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
  g_source_attach(source, context_);
  g_source_unref(source);
}

gboolean MainQueue::run_cb(gpointer data) {
  MainQueue& queue = **static_cast<std::shared_ptr<MainQueue>*>(data);
  {
    std::lock_guard lock(queue.mutex_);
    queue.scheduled_ = false;
  }
  queue.drain();
  return G_SOURCE_REMOVE;
}

void MainQueue::drain() {
  for (;;) {
    std::vector<Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    if (tasks.empty()) return;
    for (Task& task : tasks) tb::fenced("answer an audio call", [&] { task(); });
  }
}

}  // namespace tokbell::audio
