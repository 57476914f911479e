// Tasks that the players' threads hand back to the thread the plugin answers calls on: the messenger is
// used there only.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tokbell::audio {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
 public:
  using Task = std::function<void()>;

  // Runs tasks on `context` (the calling thread's default context when null).
  static std::shared_ptr<MainQueue> create(GMainContext* context = nullptr);
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;
  ~MainQueue();

  // Any thread: runs `task` on the context, after every task posted before it.
  void post(Task task);
  // On the context's thread: runs every task posted so far at once, as a release that must not leave
  // answers behind does.
  void drain();

 private:
  explicit MainQueue(GMainContext* context);
  static gboolean run_cb(gpointer data);

  GMainContext* context_;
  std::mutex mutex_;
  std::vector<Task> tasks_;  // guarded by mutex_
  bool scheduled_ = false;   // a run is on the context already; guarded by mutex_
};

}  // namespace tokbell::audio
