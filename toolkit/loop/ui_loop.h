// The UI thread's event loop as the toolkit sees it: posted tasks, timers and the loop's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tk {

using Duration = std::chrono::microseconds;
// Monotonic time of the loop's clock; the fake clock starts at zero.
using TimePoint = std::chrono::microseconds;
using Task = std::function<void()>;

// Identifies a timer; 0 is never a valid id.
using TimerId = std::uint64_t;

enum class Repeat { once, periodic };

// The way back to the loop for one piece of work running on another thread. post() may be called from any
// thread, at most once, and runs the task on the loop like UiLoop::post. Until it is posted (or dropped)
// a fake loop counts the work as pending and waits for it, so tests stay deterministic.
class Handback {
 public:
  // What a loop does with a handback; both calls may come from any thread.
  class Target {
   public:
    virtual ~Target() = default;
    virtual void deliver(Task task) = 0;
    virtual void abandon() = 0;
  };

  explicit Handback(std::shared_ptr<Target> target) : target_(std::move(target)) {}
  Handback(Handback&& other) noexcept = default;
  Handback& operator=(Handback&& other) noexcept;
  Handback(const Handback&) = delete;
  Handback& operator=(const Handback&) = delete;
  ~Handback();

  void post(Task task);

 private:
  std::shared_ptr<Target> target_;
};

// The way back to the loop for news another thread learns of at any time, as often as it comes (a file that
// another program changed, say). post() may be called from any thread, any number of times, and runs the
// task on the loop like UiLoop::post. Unlike a Handback it is no work the loop waits for: a fake loop runs
// what has arrived whenever it next runs tasks.
class Mailbox {
 public:
  explicit Mailbox(std::shared_ptr<Handback::Target> target) : target_(std::move(target)) {}
  void post(Task task) const { target_->deliver(std::move(task)); }

 private:
  std::shared_ptr<Handback::Target> target_;
};

class UiLoop {
 public:
  virtual ~UiLoop() = default;

  // Runs `task` later on the loop, after every task posted before it; never inside this call.
  virtual void post(Task task) = 0;
  // Runs, now, the tasks posted on this thread so far and those they post: a frame is about to be built,
  // and what was posted before it (a value a tap asked for, say) belongs in it. A loop whose tasks wait on
  // sources of their own may leave them there.
  virtual void runPostedBeforeFrame() {}
  // Runs `task` after `delay` (once) or every `delay` (periodic) until cancelled.
  virtual TimerId startTimer(Duration delay, Repeat repeat, Task task) = 0;
  // Cancelling an unknown or finished timer does nothing.
  virtual void cancelTimer(TimerId id) = 0;
  virtual TimePoint now() const = 0;
  // A way back to this loop for work about to start on another thread; call it on the loop's thread.
  virtual Handback handback() = 0;
  // A way back to this loop for news from other threads; call it on the loop's thread.
  virtual Mailbox mailbox() = 0;
};

}  // namespace tk

namespace tk {

// The UI thread's loop for the process: the binding installs it at start-up, a test installs its fake.
UiLoop& uiLoop();
// Installs `loop` as the process's loop (nullptr uninstalls); the caller keeps ownership.
void installUiLoop(UiLoop* loop);
bool hasUiLoop();

}  // namespace tk
