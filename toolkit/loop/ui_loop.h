// The UI thread's event loop as the toolkit sees it: posted tasks, timers and the loop's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tk {

using Duration = std::chrono::microseconds;
// Monotonic time of the loop's clock; the fake clock starts at zero.
using TimePoint = std::chrono::microseconds;
using Task = std::function<void()>;

// Identifies a timer; 0 is never a valid id.
using TimerId = std::uint64_t;

enum class Repeat { once, periodic };

class UiLoop {
 public:
  virtual ~UiLoop() = default;

  // Runs `task` later on the loop, after every task posted before it; never inside this call.
  virtual void post(Task task) = 0;
  // Runs `task` after `delay` (once) or every `delay` (periodic) until cancelled.
  virtual TimerId startTimer(Duration delay, Repeat repeat, Task task) = 0;
  // Cancelling an unknown or finished timer does nothing.
  virtual void cancelTimer(TimerId id) = 0;
  virtual TimePoint now() const = 0;
};

}  // namespace tk

namespace tk {

// The UI thread's loop for the process: the binding installs it at start-up, a test installs its fake.
UiLoop& uiLoop();
// Installs `loop` as the process's loop (nullptr uninstalls); the caller keeps ownership.
void installUiLoop(UiLoop* loop);
bool hasUiLoop();

}  // namespace tk
