// Calls back once per frame while active, with the time since it started.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/loop/ui_loop.h"
#include "toolkit/widgets/frame_scheduler.h"

namespace tk {

class Ticker : private FrameListener {
 public:
  explicit Ticker(std::function<void(Duration elapsed)> on_tick) : on_tick_(std::move(on_tick)) {}
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker() { stop(); }

  // Starts counting from the time of the frame that first shows the start: the frame being drawn,
  // or else the next one. Calls back on each later frame of `frames` until stopped.
  void start(FrameScheduler& frames);
  void stop();
  bool active() const { return active_; }

 private:
  void onFrame(TimePoint frame_time) override;

  std::function<void(Duration)> on_tick_;
  FrameScheduler* frames_ = nullptr;  // while active
  std::optional<TimePoint> start_;    // unset until that frame comes
  bool active_ = false;
};

}  // namespace tk
