// The library's tasks and timers as sources on the default GLib main context.
#pragma once

#include <glib.h>

#include <cstdint>
#include <unordered_map>

#include "tokbell_engine/tb_library.h"

namespace tb {

// Runs fn(data) from the main loop, after every task posted before it; never inside this call.
// Default priority: above redraws, so a busy frame clock cannot starve the library's tasks.
void postTask(TbTaskFn fn, void* data);

// The library's timers. Each one is a GSource with a microsecond ready time; ids are never reused.
class HostTimers {
 public:
  HostTimers() = default;
  HostTimers(const HostTimers&) = delete;
  HostTimers& operator=(const HostTimers&) = delete;
  // Cancels what is still running; each timer's destroy(data) runs.
  ~HostTimers();

  // Returns a non-zero id. A periodic timer fires every `delay_us` until cancelled; destroy(data) runs once
  // the timer has fired for the last time or was cancelled, never while fn runs.
  uint64_t start(int64_t delay_us, bool periodic, TbTaskFn fn, void* data, TbTaskFn destroy);
  // Cancelling an unknown, finished or already cancelled id does nothing.
  void cancel(uint64_t id);
  size_t running() const { return sources_.size(); }

 private:
  struct TimerSource;
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
  static void finalize(GSource* source);
  static const GSourceFuncs kFuncs;

  std::unordered_map<uint64_t, GSource*> sources_;  // (owned refs) running timers by id
  uint64_t next_id_ = 1;
};

}  // namespace tb
