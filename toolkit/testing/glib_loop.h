// A UiLoop on the thread-default GLib main context, for tests whose work runs on real GLib sources (sockets,
// child watches) the way GTK runs it in production.
#pragma once

#include <glib.h>

#include <map>
#include <memory>

#include "toolkit/loop/ui_loop.h"

namespace tk {

class GLibLoop final : public UiLoop {
 public:
  // Out of line: Timer is complete only in the .cpp.
  GLibLoop();
  GLibLoop(const GLibLoop&) = delete;
  GLibLoop& operator=(const GLibLoop&) = delete;
  ~GLibLoop() override;

  void post(Task task) override;
  TimerId startTimer(Duration delay, Repeat repeat, Task task) override;
  void cancelTimer(TimerId id) override;
  TimePoint now() const override { return TimePoint{g_get_monotonic_time()}; }
  Handback handback() override;
  Mailbox mailbox() override;

 private:
  struct Timer;
  static gboolean timerFired(gpointer data);

  std::map<TimerId, std::unique_ptr<Timer>> timers_;
  TimerId next_id_ = 1;
};

}  // namespace tk
