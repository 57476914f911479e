// Waiting in tests: for another process (poll), for this process's GLib main context (spin), or for a future.
// Tests wait on events, so the one limit is never reached by a passing test; it is generous enough for a
// loaded machine running the sanitizer build, and only turns a hang into a failure.
#pragma once

#include <glib.h>

#include <chrono>
#include <thread>

namespace tbtest {

inline constexpr std::chrono::seconds kWaitLimit{180};

// Polls `condition` until it holds; false when the limit passed first.
template <class Condition>
bool waitUntil(Condition condition) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + kWaitLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct NoTurn {
  void operator()() const {}
};

// Runs the default GLib main context until `condition` holds; false when the limit passed first. `turn` runs
// before each look at the condition: a test that also drives a fake loop or clock steps it there.
template <class Condition, class Turn = NoTurn>
bool spinUntil(Condition condition, Turn turn = {}) {
  // A periodic wake-up, so a blocking iteration comes back for `turn` and the condition.
  const guint wake = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const gint64 end =
      g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(kWaitLimit).count();
  turn();
  bool held = condition();
  while (!held && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, TRUE);
    turn();
    held = condition();
  }
  g_source_remove(wake);
  return held;
}

}  // namespace tbtest
