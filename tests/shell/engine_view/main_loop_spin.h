// Runs the default GLib main context until a condition holds, within a generous limit.
#pragma once

#include <glib.h>

#include <chrono>

#include "tests/shell/support/wait_until.h"

namespace tbtest {

template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = kEventLimit) {
  // A periodic wake-up, so a blocking iteration comes back to look at the condition.
  const guint wake = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const gint64 end =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  bool held = condition();
  while (!held && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, TRUE);
    held = condition();
  }
  g_source_remove(wake);
  return held;
}

}  // namespace tbtest
