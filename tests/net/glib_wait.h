// Runs the real GLib main context until a future has answered (the UI loop being a tk::GLibLoop).
#pragma once

#include <glib.h>

#include <optional>

#include "toolkit/async/future.h"

namespace tokbell::testing {

// The outcome of `future`, or nullopt when nothing came within `guard` (a hang, not a time-out under test).
template <class T>
std::optional<tk::Result<T>> waitFor(const tk::Future<T>& future, guint guard_seconds = 60) {
  std::optional<tk::Result<T>> outcome;
  future.listen([&outcome](const tk::Result<T>& result) { outcome = result; });
  bool gave_up = false;
  const guint guard = g_timeout_add_seconds(
      guard_seconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  while (!outcome && !gave_up) g_main_context_iteration(nullptr, TRUE);
  if (!gave_up) g_source_remove(guard);
  return outcome;
}

}  // namespace tokbell::testing
